-- Neovim's own language client on modcheck --lsp, as a mod author's editor
-- meets it, set up by the README's lines for init.lua ($INIT): a broken mod
-- opened, its diagnostics, colours and hover, every preferred quick fix
-- applied in turn, a fix that renames a file, and in a second folder
-- ($ALL_FOLDER) every safe fix in one action. What the editor got is
-- written to $RESULT as JSON; a failure is written there as {"error": ...}.
-- Run as: nvim --headless -u NONE -i NONE -c 'luafile THIS'
local folder = os.getenv('FOLDER')
local result = {}

local function wait_for(what, condition)
  if not vim.wait(30000, condition, 10) then
    error('waited in vain for ' .. what)
  end
end

local function request(client, buf, method, params)
  local answer, err = client.request_sync(method, params, 30000, buf)
  if not answer then
    error(method .. ': ' .. tostring(err))
  end
  if answer.err then
    error(method .. ': ' .. vim.inspect(answer.err))
  end
  return answer.result
end

-- Opens a file of the folder (or of another); the README's autocommand
-- attaches the server.
local function open(path, other)
  vim.cmd('edit ' .. vim.fn.fnameescape((other or folder) .. '/' .. path))
  local buf = vim.api.nvim_get_current_buf()
  wait_for('the server on ' .. path, function()
    return next(vim.lsp.buf_get_clients(buf)) ~= nil
  end)
  return buf, vim.uri_from_bufnr(buf)
end

local function whole(buf)
  return { start = { line = 0, character = 0 }, ['end'] = { line = vim.api.nvim_buf_line_count(buf), character = 0 } }
end

local function main()
  dofile(os.getenv('INIT'))
  local buf, uri = open('mods/fernwickvale')
  local client_id, client = next(vim.lsp.buf_get_clients(buf))
  wait_for('diagnostics', function()
    return #vim.diagnostic.get(buf) > 0
  end)

  -- As Neovim shows them: lines and columns in bytes, converted from UTF-16.
  result.diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(result.diagnostics, { line = d.lnum, column = d.col, code = d.user_data.lsp.code })
  end
  result.colours = request(client, buf, 'textDocument/documentColor', { textDocument = { uri = uri } })
  result.presentation = request(client, buf, 'textDocument/colorPresentation', {
    textDocument = { uri = uri },
    color = result.colours[1].color,
    range = result.colours[1].range,
  })
  result.hover = request(client, buf, 'textDocument/hover', {
    textDocument = { uri = uri },
    position = { line = 1, character = 2 },
  }).contents.value

  -- Each preferred fix in turn, asked for again after each edit: the
  -- client sends the change before the request, so the fixes are those of
  -- the text as it now stands.
  result.applied = {}
  for _ = 1, 50 do
    local actions = request(client, buf, 'textDocument/codeAction', {
      textDocument = { uri = uri },
      range = whole(buf),
      context = { diagnostics = {} },
    })
    local chosen
    for _, action in ipairs(actions) do
      if action.isPreferred then
        chosen = action
        break
      end
    end
    if not chosen then
      break
    end
    table.insert(result.applied, chosen.title)
    vim.lsp.util.apply_workspace_edit(chosen.edit, client.offset_encoding)
  end
  local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n')
  result.fixed = vim.bo[buf].eol and text .. '\n' or text

  -- game/mods names a mod whose file has an extension: the fix renames it.
  local list, list_uri = open('game/mods')
  assert(#vim.lsp.get_active_clients() == 1, 'one server for the folder')
  local renames = {}
  for _, action in ipairs(request(client, list, 'textDocument/codeAction', {
    textDocument = { uri = list_uri },
    range = whole(list),
    context = { diagnostics = {} },
  })) do
    for _, change in ipairs(action.edit.documentChanges or {}) do
      if change.kind == 'rename' then
        table.insert(renames, action)
      end
    end
  end
  assert(#renames == 1, 'one fix renames, not ' .. #renames)
  vim.lsp.util.apply_workspace_edit(renames[1].edit, client.offset_encoding)
  result.renamed = renames[1].title

  -- In a second folder, a server of its own: every safe fix at once.
  local all, all_uri = open('mods/fernwickvale', os.getenv('ALL_FOLDER'))
  local _, all_client = next(vim.lsp.buf_get_clients(all))
  assert(all_client.id ~= client_id, 'a server for each folder')
  local actions = all_client.request_sync('textDocument/codeAction', {
    textDocument = { uri = all_uri },
    range = whole(all),
    context = { diagnostics = {}, only = { 'source.fixAll' } },
  }, 30000, all).result
  assert(#actions == 1, 'one action fixes all, not ' .. #actions)
  vim.lsp.util.apply_workspace_edit(actions[1].edit, all_client.offset_encoding)
  local fixed_all = table.concat(vim.api.nvim_buf_get_lines(all, 0, -1, false), '\n')
  result.fixed_all = vim.bo[all].eol and fixed_all .. '\n' or fixed_all

  for _, client in ipairs(vim.lsp.get_active_clients()) do
    vim.lsp.stop_client(client.id)
  end
  wait_for('the servers to end', function()
    return #vim.lsp.get_active_clients() == 0
  end)
end

local ok, err = pcall(main)
if not ok then
  result = { error = tostring(err) }
end
local file = io.open(os.getenv('RESULT'), 'w')
file:write(vim.fn.json_encode(result))
file:close()
vim.cmd('qall!')
