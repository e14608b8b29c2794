/*
 * Runs one editor's session: serve reads frames until exit, the end of the input or a failed
 * write, handle checks each body, and dispatch passes it to notification or answer by whether it
 * has an id. The state moves from starting through running to shutDown and exited, and decides
 * what is accepted. Document notifications update the texts held in the workspace and run a check;
 * its result stays in lastCheck, from which hovers and code actions are answered, while changed
 * diagnostics go out through the publisher.
 */
#include "lsp_server.h"

#include <utility>

#include "lsp_colours.h"
#include "lsp_completion.h"
#include "lsp_hover.h"
#include "lsp_uri.h"
#include "text.h"

namespace {

// Far deeper than any message of the protocol nests.
const int NESTING_LIMIT = 64;

// Log lines go to stderr because the output stream carries the protocol's frames, and stray text
// there would break them.
void logLine(const std::string& message) { fprintf(stderr, "modcheck: %s\n", message.c_str()); }

// A request's id is a number or a string; anything else makes no request.
bool validId(const Json& id) { return id.is_number_integer() || id.is_string(); }

// The folder the editor names: its first workspace folder, or its root.
std::string namedFolder(const Json& params) {
    // A folder list that is missing, empty or without a usable URI in its first entry falls
    // through to rootUri, and that to rootPath, which is a plain path and not a URI.
    if (const Json* folders = member(params, "workspaceFolders"))
        if (folders->is_array() && !folders->empty()) {
            std::string path = uriPath(stringMember((*folders)[0], "uri"));
            if (!path.empty()) return path;
        }
    std::string root = uriPath(stringMember(params, "rootUri"));
    if (!root.empty()) return root;
    return stringMember(params, "rootPath");
}

EditSupport announcedEditSupport(const Json& params) {
    // Whatever the client does not announce keeps the defaults of EditSupport.
    EditSupport support;
    const Json* capabilities = member(params, "capabilities");
    const Json* workspace = capabilities != nullptr ? member(*capabilities, "workspace") : nullptr;
    const Json* edit = workspace != nullptr ? member(*workspace, "workspaceEdit") : nullptr;
    if (edit == nullptr) return support;
    const Json* operations = member(*edit, "resourceOperations");
    if (operations != nullptr && operations->is_array())
        for (const Json& operation : *operations) support.renames = support.renames || operation == "rename";
    // Resource operations stand only among document changes: a client that
    // applies them applies those (Neovim 0.7 says the one, not the other).
    const Json* changes = member(*edit, "documentChanges");
    support.documentChanges =
        (changes != nullptr && *changes == true) || (operations != nullptr && !operations->empty());
    return support;
}

// Whether a code action of the kind is asked for: by a kind in only or one
// it belongs to ("source" for "source.fixAll"), or by no only at all.
bool asked(const Json* only, const std::string& kind) {
    // The dot added to the wanted kind makes it match whole parts: "source" covers
    // "source.fixAll", but "sour" does not. An empty only array asks for nothing, unlike a missing
    // one.
    if (only == nullptr || !only->is_array()) return true;
    for (const Json& wanted : *only)
        if (wanted.is_string() && (kind == wanted || startsWith(kind, wanted.get<std::string>() + "."))) return true;
    return false;
}

// The version of the params' textDocument, or -1.
int documentVersion(const Json& params) {
    const Json* document = member(params, "textDocument");
    const Json* version = document != nullptr ? member(*document, "version") : nullptr;
    return version != nullptr && version->is_number_integer() ? version->get<int>() : -1;
}

}  // namespace

// diagnostics is given a copy of manual, so manual must be declared before it in the class:
// members are initialized in order of declaration.
LanguageServer::LanguageServer(FILE* output, std::string folder)
    : out(output), defaultFolder(std::move(folder)), manual(manualUri()), diagnostics(manual) {}

int LanguageServer::serve(FrameReader& in) {
    while (state != State::exited && !writeFailed) {
        FramedMessage frame = in.next();
        if (frame.dropped > 0)
            logLine("dropped " + std::to_string(frame.dropped) + " bytes that were no message header");
        if (frame.status == FrameStatus::end) break;
        if (frame.status == FrameStatus::noLength) {
            logLine("dropped a message header without a Content-Length of digits");
            continue;
        }
        if (frame.status == FrameStatus::tooLarge) {
            const std::string why = "a message of " + std::to_string(frame.length) + " bytes is over the bound of " +
                                    std::to_string(MESSAGE_LIMIT) + " bytes: it was skipped unread";
            logLine(why);
            // The id is inside the skipped body, so the error goes out with a null id.
            respond(nullptr, failed(errors::INVALID_REQUEST, why));
            continue;
        }
        handle(frame.body);
    }
    // A failed write decides the status first, even when a shutdown had been answered. Otherwise
    // exit overwrites the shutDown state, so shutdownAnswered is what tells an orderly exit from a
    // sudden one.
    if (writeFailed) return 2;
    return state == State::shutDown || (state == State::exited && shutdownAnswered) ? 0 : 1;
}

void LanguageServer::handle(const std::string& body) {
    // This scan comes before the parse, since the parse is what deep nesting makes costly.
    if (!nestedWithin(body, NESTING_LIMIT)) {
        respond(nullptr,
                failed(errors::INVALID_REQUEST,
                       "the message nests deeper than " + std::to_string(NESTING_LIMIT) + " levels: it was not read"));
        return;
    }
    // With exceptions turned off, a body that does not parse gives a discarded value, tested next.
    const Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        respond(nullptr, failed(errors::PARSE, "the message is not JSON"));
        return;
    }
    const Json* id = member(message, "id");
    const Json* method = member(message, "method");
    // Answering an answer with an error would be wrong in the protocol, so this case is taken out
    // before the general test below, which would refuse it for having no method.
    if (method == nullptr && id != nullptr && (member(message, "result") || member(message, "error")))
        return;  // an answer to a request of ours: the server sends none it waits for
    if (!message.is_object() || method == nullptr || !method->is_string() || (id != nullptr && !validId(*id))) {
        // A usable id is echoed even in an error, so that the editor can match it to its request.
        respond(
            id != nullptr && validId(*id) ? *id : Json(nullptr),
            failed(errors::INVALID_REQUEST, "a message is an object with a method and an id of a number or a string"));
        return;
    }
    const Json* params = member(message, "params");
    // Missing params become an empty object, so handlers simply find their members absent.
    dispatch(method->get<std::string>(), id, params != nullptr ? *params : Json::object());
}

void LanguageServer::dispatch(const std::string& method, const Json* id, const Json& params) {
    // A message without an id gets no response, even when its method is unknown or comes at the
    // wrong time.
    if (id == nullptr) {
        notification(method, params);
        return;
    }
    // A failed initialize leaves the state at starting, so the editor may send it again, and other
    // requests are still refused here.
    if (state == State::starting && method != "initialize") {
        respond(*id, failed(errors::NOT_INITIALIZED, "the server is not initialized yet"));
        return;
    }
    if (state == State::shutDown) {
        respond(*id, failed(errors::INVALID_REQUEST, "the server is shut down: only exit is left"));
        return;
    }
    respond(*id, answer(method, params));
}

Answer LanguageServer::answer(const std::string& method, const Json& params) {
    if (method == "initialize") return initialize(params);
    if (method == "shutdown") {
        state = State::shutDown;
        shutdownAnswered = true;
        return answered(nullptr);
    }
    // The path is "" when the params name no document, so it fails the "mods/" test and colours
    // come back as an empty array.
    const std::string path = documentPath(params);
    ProtocolPosition position;
    if (method == "textDocument/documentColor") {
        return answered(startsWith(path, "mods/") ? documentColours(workspace.text(path)) : Json::array());
    }
    if (method == "textDocument/colorPresentation") return colourPresentations(params);
    if (method == "textDocument/codeAction") {
        ProtocolRange range;
        if (!rangeMember(params, "range", range))
            return failed(errors::INVALID_PARAMS, method + " needs a textDocument and a range");
        const Json* context = member(params, "context");
        const Json* only = context != nullptr ? member(*context, "only") : nullptr;
        Json actions = asked(only, "quickfix") ? quickFixes(lastCheck, workspace, path, range, editSupport, manual)
                                               : Json::array();
        // allSafeFixes may give null; then no action is added, as a null is no code action.
        Json all = asked(only, "source.fixAll") ? allSafeFixes(lastCheck, workspace, editSupport) : Json();
        if (!all.is_null()) actions.push_back(std::move(all));
        return answered(std::move(actions));
    }
    if (method == "textDocument/hover" || method == "textDocument/completion") {
        if (!positionMember(params, "position", position))
            return failed(errors::INVALID_PARAMS, method + " needs a textDocument and a position");
        // Hover answers from lastCheck but takes the text from the workspace, while completion
        // needs no check at all.
        return answered(method == "textDocument/hover" ? nodeHover(lastCheck, path, workspace.text(path), position)
                                                       : modNameCompletions(workspace, path, position));
    }
    return failed(errors::METHOD_NOT_FOUND, "no method " + method);
}

void LanguageServer::notification(const std::string& method, const Json& params) {
    // exit is obeyed in any state, so it is tested before the state is.
    if (method == "exit") {
        state = State::exited;
        return;
    }
    // Before initialize, and after shutdown, notifications are dropped.
    if (state != State::running) return;
    if (method == "textDocument/didOpen") opened(params);
    if (method == "textDocument/didChange") changed(params);
    if (method == "textDocument/didSave") saved(params);
    if (method == "textDocument/didClose") closed(params);
    // Others (initialized, $/cancelRequest, ...) ask nothing of it.
}

Answer LanguageServer::initialize(const Json& params) {
    if (state != State::starting) return failed(errors::INVALID_REQUEST, "initialize was answered already");
    std::string folder = namedFolder(params);
    if (folder.empty()) folder = defaultFolder;
    std::string error;
    // The folder is entered before anything else changes, so a failure leaves the server as it
    // was.
    if (!workspace.enter(folder, error)) {
        logLine(error);
        return failed(errors::REQUEST_FAILED, error);
    }
    editSupport = announcedEditSupport(params);
    state = State::running;
    // The change kind 1 asks the editor for the whole text at each change, which changed relies
    // on. includeText asks for the text on saving too, which saved can do without.
    return answered({{"capabilities",
                      {{"positionEncoding", "utf-16"},
                       {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", true}}}}},
                       {"colorProvider", true},
                       {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
                       {"hoverProvider", true},
                       {"completionProvider", Json::object()}}},
                     {"serverInfo", {{"name", "modcheck"}, {"version", FERNWICKVALE_VERSION}}}});
}

std::string LanguageServer::documentPath(const Json& params) const {
    const Json* document = member(params, "textDocument");
    return document != nullptr ? workspace.pathOf(stringMember(*document, "uri")) : "";
}

// A document without a path in the workspace or without a text is ignored: nothing is held and no
// check runs.
void LanguageServer::opened(const Json& params) {
    const std::string path = documentPath(params);
    const Json* document = member(params, "textDocument");
    const Json* text = document != nullptr ? member(*document, "text") : nullptr;
    if (path.empty() || text == nullptr || !text->is_string()) return;
    holdAndCheck(path, text->get<std::string>(), documentVersion(params));
}

void LanguageServer::changed(const Json& params) {
    const std::string path = documentPath(params);
    const Json* changes = member(params, "contentChanges");
    if (path.empty() || changes == nullptr || !changes->is_array() || changes->empty()) return;
    // The server asks for whole texts: the last change holds the text as it stands.
    const Json* text = member(changes->back(), "text");
    // A change with a range holds just a piece of the text; held as the whole, it would replace
    // the file's content in every later check. Nothing is held or checked for it.
    if (text == nullptr || !text->is_string() || member(changes->back(), "range") != nullptr) {
        logLine("a change of " + path + " without its whole text: the server syncs whole texts only");
        return;
    }
    holdAndCheck(path, text->get<std::string>(), documentVersion(params));
}

void LanguageServer::saved(const Json& params) {
    const std::string path = documentPath(params);
    if (path.empty()) return;
    const Json* text = member(params, "text");
    // A save carries no version, so the text is held again under the version already known.
    // Without a text, the check runs on what the workspace has.
    if (text != nullptr && text->is_string())
        holdAndCheck(path, text->get<std::string>(), workspace.version(path));
    else
        check(path);
}

void LanguageServer::closed(const Json& params) {
    const std::string path = documentPath(params);
    if (path.empty()) return;
    // The text is released before the check, so that the check no longer finds it open.
    workspace.release(path);
    check(path);
}

void LanguageServer::holdAndCheck(const std::string& path, std::string text, int version) {
    // A text that is not held is only logged, and the check runs all the same, so the file still
    // gets its diagnostics.
    if (!workspace.hold(path, std::move(text), version))
        logLine("the open texts are over the bound of " + std::to_string(HELD_LIMIT) + " bytes: " + path +
                " is read from disk");
    check(path);
}

// The whole folder is checked anew, with open texts offered through the callback, so an edit in
// one file can change the diagnostics of others. changedPath does not narrow the check; it makes
// the publisher include that file even when its diagnostics are the same.
void LanguageServer::check(const std::string& changedPath) {
    lastCheck = checkGameFolder({}, [this](const std::string& path) { return workspace.openText(path); });
    for (Json& params : diagnostics.publish(lastCheck, workspace, changedPath))
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", std::move(params)}});
}

// The answer already holds its result or error; this adds the two members that make it a full
// response.
void LanguageServer::respond(const Json& id, Answer answer) {
    answer["jsonrpc"] = "2.0";
    answer["id"] = id;
    send(answer);
}

void LanguageServer::send(const Json& message) {
    // The first failed write sticks: later messages are not attempted, and serve leaves its loop
    // and returns 2.
    if (!writeFailed && !writeFrame(out, dumped(message))) writeFailed = true;
}

int runLanguageServer(FILE* out, const std::string& folder) {
    FrameReader in(stdin);
    LanguageServer server(out, folder);
    return server.serve(in);
}
