/*
 * Stores the options in the result before a ModListChecker runs on it.
 */
#include "check.h"

#include "list_check.h"

CheckResult checkGameFolder(const CheckOptions& options) {
    CheckResult result;
    result.options = options;
    ModListChecker(result).run();
    return result;
}
