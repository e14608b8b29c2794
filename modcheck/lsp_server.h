#pragma once

#include <cstdio>
#include <string>

#include "check.h"
#include "lsp_code_actions.h"
#include "lsp_diagnostics.h"
#include "lsp_framing.h"
#include "lsp_json.h"
#include "lsp_run.h"
#include "lsp_workspace.h"

// modcheck as a language server: it answers an editor's requests about the
// game folder it works in, and after each change of a file it checks the
// folder again, with the editor's unsaved texts in place of the disk's, and
// publishes the findings of every file whose findings changed. Only
// protocol messages go to its output; what goes wrong goes to stderr.
class LanguageServer {
public:
    // folder: the game folder when the editor names none.
    LanguageServer(FILE* output, std::string folder);

    // Serves the messages of the input until the exit notification or the
    // input's end; returns the exit status: 0 after a shutdown request, 1
    // without one, 2 when the output could not be written.
    int serve(FrameReader& in);

private:
    enum class State { starting, running, shutDown, exited };

    void handle(const std::string& body);
    void dispatch(const std::string& method, const Json* id, const Json& params);
    Answer answer(const std::string& method, const Json& params);
    void notification(const std::string& method, const Json& params);

    Answer initialize(const Json& params);
    void opened(const Json& params);
    void changed(const Json& params);
    void saved(const Json& params);
    void closed(const Json& params);
    // Holds the file's open text (what the bound allows), then checks.
    void holdAndCheck(const std::string& path, std::string text, int version);
    // Checks the folder again and publishes what changed.
    void check(const std::string& changedPath);
    // The path in the game folder of the params' textDocument, or "".
    std::string documentPath(const Json& params) const;

    void respond(const Json& id, Answer answer);
    void send(const Json& message);

    FILE* out;
    std::string defaultFolder;
    State state = State::starting;
    bool writeFailed = false;
    bool shutdownAnswered = false;
    EditSupport editSupport;  // as the client announced
    const std::string manual;
    Workspace workspace;
    DiagnosticsPublisher diagnostics;
    CheckResult lastCheck;
};
