/*
 * Runs one ModListChecker over the folder, which fills the result returned here.
 */
#include "check.h"

#include "list_check.h"

CheckResult checkGameFolder(const CheckOptions& options, const OpenText& openText) {
    CheckResult result;
    result.options = options;
    ModListChecker(result, openText).run();
    return result;
}
