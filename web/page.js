// The page: a game folder in the module's file system, the programs run in
// it as they run from a terminal, their log shown, their world drawn.
'use strict';

const STORAGE_KEY = 'fernwickvale.mods';
const MOD_LIST = 'game/mods';
const page = {
  module: null,
  mods: null,            // path -> text: game/mods and every mods/<name>
  shown: MOD_LIST,       // the file in the editor
  capture: null,         // lines of standard output kept for the caller, not logged
  findings: [],
  logLines: [],          // the log's last lines as the programs wrote them, escape sequences and all
  leftOut: 0,            // how many lines of the log are no longer shown
  storageNotes: [],      // what the page's storage held that it left out
  keepingFailed: null,   // why the last change could not be kept, or null
};
window.fernwickvale = page;  // for the tests and the curious

const $ = (id) => document.getElementById(id);

// A fixed clock, for tests: ?clock=SECONDS makes every world that of that second.
const clock = new URLSearchParams(location.search).get('clock');
if (clock !== null && /^-?[0-9]+$/.test(clock)) {
  const fixed = Number(clock) * 1000;
  Date.now = () => fixed;
}

// ---- the log: lines as the programs write them, SGR colours as styles

const SGR_CLASSES = { 1: 'bold', 31: 'red', 33: 'yellow' };

// Lines come one at a time while a program runs and are shown together when
// it ends. A run can log a million (a mod listed 100,000 times): the log
// keeps its last LOG_LIMIT lines, and only those are ever made into rows.
const LOG_LIMIT = 5000;
let unshown = [];
let shownRows = 0;

// A row of the log; a span shown as a block, since a <pre> holds phrasing content alone.
function logRow(line) {
  const row = document.createElement('span');
  row.className = 'line';
  let classes = new Set();
  // eslint-disable-next-line no-control-regex -- the escape byte is what the programs write
  const pattern = /\x1b\[([0-9;]*)m/g;
  let at = 0;
  const addText = (text) => {
    if (text === '') return;
    const span = document.createElement('span');
    span.textContent = text;
    if (classes.size > 0) span.className = [...classes].join(' ');
    row.appendChild(span);
  };
  for (let match; (match = pattern.exec(line)) !== null;) {
    addText(line.slice(at, match.index));
    for (const code of (match[1] || '0').split(';').map(Number)) {
      if (code === 0) classes = new Set();
      else if (SGR_CLASSES[code]) classes.add(SGR_CLASSES[code]);
    }
    at = pattern.lastIndex;
  }
  // Any other escape sequence is not text to show.
  // eslint-disable-next-line no-control-regex -- as above
  addText(line.slice(at).replace(/\x1b\[[0-9;?]*[A-Za-z]/g, ''));
  return row;
}

function showLeftOut(log) {
  let note = log.querySelector('.left-out');
  if (page.leftOut === 0) {
    if (note !== null) note.remove();
    return;
  }
  if (note === null) {
    note = document.createElement('span');
    note.className = 'line left-out';
    log.prepend(note);
  }
  const lines = page.leftOut === 1 ? '1 earlier line' : `${page.leftOut} earlier lines`;
  note.textContent = `${lines} left out: the log keeps the last ${LOG_LIMIT}.`;
}

function showLog() {
  const lines = unshown;
  unshown = [];
  if (lines.length === 0) return;
  const log = $('log');
  const kept = lines.length > LOG_LIMIT ? lines.slice(-LOG_LIMIT) : lines;
  page.leftOut += lines.length - kept.length;
  const rows = document.createDocumentFragment();
  for (const line of kept) rows.appendChild(logRow(line));
  log.appendChild(rows);
  shownRows += kept.length;
  for (; shownRows > LOG_LIMIT; --shownRows, ++page.leftOut) log.querySelector('.line:not(.left-out)').remove();
  showLeftOut(log);
  page.logLines = page.logLines.concat(kept);
  if (page.logLines.length > LOG_LIMIT) page.logLines = page.logLines.slice(-LOG_LIMIT);
  log.scrollTop = log.scrollHeight;
}

function output(line) {
  if (page.capture !== null) page.capture.push(line);
  else unshown.push(line);
}

// ---- the game folder

function bundledMods() {
  const FS = page.module.FS;
  const mods = { [MOD_LIST]: FS.readFile('/bundle/game/mods', { encoding: 'utf8' }) };
  for (const name of FS.readdir('/bundle/mods').sort()) {
    if (name === '.' || name === '..') continue;
    mods['mods/' + name] = FS.readFile('/bundle/mods/' + name, { encoding: 'utf8' });
  }
  return mods;
}

// A path the page keeps: the mod list, or a file of mods/ whose name is a
// plain name (no folder, nothing that leads out of mods/).
function isModPath(path) {
  if (path === MOD_LIST) return true;
  if (!path.startsWith('mods/')) return false;
  const name = path.slice('mods/'.length);
  return name !== '' && name !== '.' && name !== '..' && !name.includes('/') && !name.includes('\0');
}

// A short list of names as text, for notes.
function named(paths) {
  const shown = paths.slice(0, 5).map((path) => JSON.stringify(path));
  return paths.length > 5 ? `${shown.join(', ')} and ${paths.length - 5} more` : shown.join(', ');
}

// The mods kept in this browser, or null: a value that is no mod list or mod
// file of a plain name is left out with a note, whatever else the storage holds.
function storedMods() {
  let text = null;
  try {
    text = localStorage.getItem(STORAGE_KEY);
  } catch {
    page.storageNotes.push('This browser refuses the page its storage: the bundled mod is shown, and changes last '
      + 'for this visit only.');
    return null;
  }
  if (text === null) return null;
  let stored = null;
  try {
    stored = JSON.parse(text);
  } catch {
    // Not a set of mods: told below.
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) {
    page.storageNotes.push('What this browser kept for the page is not a set of mods: the bundled mod is shown.');
    return null;
  }
  const mods = {};
  const leftOut = [];
  for (const [path, value] of Object.entries(stored)) {
    if (isModPath(path) && typeof value === 'string') mods[path] = value;
    else leftOut.push(path);
  }
  if (leftOut.length > 0) {
    page.storageNotes.push(`Left out of the mods kept in this browser, as no mod list or mod file of a plain name: `
      + `${named(leftOut)}.`);
  }
  if (Object.keys(mods).length === 0) return null;
  if (mods[MOD_LIST] === undefined) {
    mods[MOD_LIST] = bundledMods()[MOD_LIST];
    page.storageNotes.push(`The mods kept in this browser have no ${MOD_LIST}: the bundled one is shown with them.`);
  }
  return mods;
}

function keepMods() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(page.mods));
    page.keepingFailed = null;
  } catch (error) {
    page.keepingFailed = error && error.name === 'QuotaExceededError' ? 'its storage for this page is full'
      : 'it refuses the page its storage';
  }
  showStorageNotes();
}

// What the page could not keep, or left out of what it kept, and a way to
// keep the mods all the same.
function showStorageNotes() {
  const notes = $('storage-notes');
  const lines = [...page.storageNotes];
  if (page.keepingFailed !== null) {
    lines.push(`The last change could not be kept in this browser (${page.keepingFailed}): it stays in the editor `
      + 'for this visit, and a reload would bring back the mods kept before.');
  }
  // Made again only when they change: they are read out as they change, and
  // their button keeps the focus from one edit to the next.
  const shown = JSON.stringify(lines);
  if (notes.dataset.shown === shown) return;
  notes.dataset.shown = shown;
  notes.textContent = '';
  for (const line of lines) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    notes.appendChild(paragraph);
  }
  if (page.keepingFailed !== null) {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'download-mods';
    button.textContent = 'Download the mods';
    button.addEventListener('click', downloadMods);
    notes.appendChild(button);
  }
  notes.hidden = lines.length === 0;
}

function removeTree(FS, path) {
  if (!FS.analyzePath(path).exists) return;
  for (const name of FS.readdir(path)) {
    if (name === '.' || name === '..') continue;
    const child = path + '/' + name;
    if (FS.isDir(FS.stat(child).mode)) removeTree(FS, child);
    else FS.unlink(child);
  }
  FS.rmdir(path);
}

// Writes the page's mods as the folders game/ and mods/ of /play.
function writeGameFolder() {
  const FS = page.module.FS;
  removeTree(FS, '/play/game');
  removeTree(FS, '/play/mods');
  FS.mkdir('/play/game');
  FS.mkdir('/play/mods');
  for (const [path, text] of Object.entries(page.mods)) if (isModPath(path)) FS.writeFile('/play/' + path, text);
}

// ---- the programs

// The file of the module's file system where a run's output goes (programs.cpp).
const RUN_LOG = '/tmp/run.log';

// The last limit lines of what the last run wrote, and how many lines it
// wrote. Only those are decoded: a run can write 50 MB.
function runOutput(limit) {
  const FS = page.module.FS;
  if (!FS.analyzePath(RUN_LOG).exists) return { lines: [], count: 0 };
  if (limit === 0) {
    FS.unlink(RUN_LOG);
    return { lines: [], count: 0 };
  }
  const bytes = FS.readFile(RUN_LOG);
  FS.unlink(RUN_LOG);
  if (bytes.length === 0) return { lines: [], count: 0 };
  const NEWLINE = 10;
  // Text after the last line end is a line of its own.
  const partial = bytes[bytes.length - 1] !== NEWLINE;
  let count = partial ? 1 : 0;
  for (let at = bytes.indexOf(NEWLINE); at >= 0; at = bytes.indexOf(NEWLINE, at + 1)) ++count;
  let start = 0;
  let seen = 0;
  for (let at = bytes.length - (partial ? 1 : 2); at >= 0; --at) {
    if (bytes[at] === NEWLINE && ++seen === limit) {
      start = at + 1;
      break;
    }
  }
  const lines = new TextDecoder().decode(bytes.subarray(start)).split('\n');
  if (!partial) lines.pop();
  return { lines, count };
}

function run(...commandLine) {
  try {
    return page.module.ccall('runProgram', 'number', ['string'], [commandLine.join('\n')]);
  } finally {
    const capturing = page.capture !== null;
    const { lines, count } = runOutput(capturing ? Infinity : LOG_LIMIT);
    for (const line of lines) output(line);
    if (!capturing) page.leftOut += count - lines.length;
    showLog();
  }
}

function captured(...commandLine) {
  page.capture = [];
  try {
    const status = run(...commandLine);
    return { status, lines: page.capture };
  } finally {
    page.capture = null;
  }
}

function readWorldFile(name) {
  const FS = page.module.FS;
  const path = '/play/world/' + name;
  return FS.analyzePath(path).exists ? FS.readFile(path) : null;
}

// What a cell of a node shows, in words. An id that no node has reads as
// "unknown", drawn black, as does a cell that the map leaves empty.
function cellWords(id) {
  if (id < 0) return 'not in the map (black)';
  const name = page.module.ccall('nodeName', 'string', ['number'], [id]);
  return id === 0 ? `${name} (black)` : name;
}

// What the canvas shows, in words: the seed and how many cells each node has,
// as the client read them (its reader and the registry of its run).
function describeWorld() {
  const seedBytes = readWorldFile('seed');
  const seed = seedBytes === null ? 'no seed (a map opened from a file)' : 'seed ' + new TextDecoder().decode(seedBytes);
  const counts = page.module.ccall('mapCounts', 'string', [], []);
  runOutput(0);
  const parts = counts.split('\n').filter((line) => line !== '').map((line) => {
    const [id, count] = line.split(' ').map(Number);
    return `${count} ${cellWords(id)}`;
  });
  const text = `The world with ${seed}: ` + parts.join(', ') + '.';
  $('world-text').textContent = text;
  $('window').setAttribute('aria-label', text);
  return text;
}

function draw() {
  run('client');
  page.described = describeWorld();
}

function newWorld() {
  writeGameFolder();
  run('server');
  draw();
}

// ---- the checker's findings

const FINDING = /^(.*?):(\d+):(\d+): (error|warning|note): (.*?)(?: \[([A-Za-z0-9-]+)\])?$/;

function parseFindings(lines) {
  const findings = [];
  for (const line of lines) {
    const match = FINDING.exec(line);
    if (match === null) {
      findings.push({ line, text: line });
      continue;
    }
    const [, path, lineNumber, column, severity, message, rule] = match;
    findings.push({ line, path, lineNumber: Number(lineNumber), column: Number(column), severity, message,
                    rule: rule || '' });
  }
  return findings;
}

// A fix-it from the checker's structured fixes (page.fixes, one for each of
// its findings in the order its text gives them), never from its words.
function fixFor(finding, index) {
  const found = page.fixes[index];
  if (found === undefined || found.fix === null || found.rule !== finding.rule || found.line !== finding.lineNumber ||
      found.column !== finding.column) return null;
  return { label: found.fix.label, safe: found.fix.safe, apply: () => applyFix(index) };
}

// The module makes the fix in the game folder as modcheck --fix makes it;
// the page takes the files it changed, and the rename, as they came out.
function applyFix(index) {
  const done = JSON.parse(page.module.ccall('applyModcheckFix', 'string', ['number'], [index]));
  if (done !== null) {
    for (const [path, text] of Object.entries(done.files)) page.mods[path] = text;
    if (done.renamed !== null) {
      page.mods[done.renamed.to] = page.mods[done.renamed.from];
      delete page.mods[done.renamed.from];
      if (page.shown === done.renamed.from) page.shown = done.renamed.to;
    }
  }
  changed();
}

function showFindings(findings, counts) {
  const list = $('findings');
  list.textContent = '';
  let fixIndex = 0;
  for (const finding of findings) {
    const item = document.createElement('li');
    if (!finding.severity) {
      item.textContent = finding.text;
    } else {
      item.className = finding.severity;
      const severity = document.createElement('span');
      severity.className = 'severity';
      severity.textContent = finding.severity;
      const place = document.createElement('span');
      place.className = 'place';
      place.textContent = `${finding.path}:${finding.lineNumber}:${finding.column}`;
      item.append(severity, place, document.createTextNode(finding.message));
      if (finding.rule) {
        const rule = document.createElement('span');
        rule.className = 'rule';
        rule.textContent = `[${finding.rule}]`;
        item.appendChild(rule);
      }
      const fix = finding.rule ? fixFor(finding, fixIndex++) : null;
      if (fix !== null) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = fix.label;
        button.dataset.safe = fix.safe;
        button.addEventListener('click', fix.apply);
        item.appendChild(button);
      }
    }
    list.appendChild(item);
  }
  $('summary').textContent = counts;
}

function check() {
  const result = captured('modcheck', '--quiet', '--color=never');
  page.fixes = JSON.parse(page.module.ccall('modcheckFixes', 'string', [], []));
  page.findings = parseFindings(result.lines);
  const count = (severity) => page.findings.filter((f) => f.severity === severity).length;
  const counted = (severity) => { const n = count(severity); return `${n} ${severity}${n === 1 ? '' : 's'}`; };
  const summary = page.findings.length === 0 ? 'No findings: the programs read these mods as they read.'
    : `${counted('error')}, ${counted('warning')}, ${counted('note')}.`;
  showFindings(page.findings, summary);
}

// ---- the editor

function showFileList() {
  const choice = $('file-choice');
  choice.textContent = '';
  const paths = Object.keys(page.mods).sort((a, b) => (a === MOD_LIST ? -1 : b === MOD_LIST ? 1 : a < b ? -1 : 1));
  if (page.mods[page.shown] === undefined) page.shown = MOD_LIST;
  for (const path of paths) {
    const option = document.createElement('option');
    option.value = path;
    option.textContent = path;
    option.selected = path === page.shown;
    choice.appendChild(option);
  }
  $('editor').value = page.mods[page.shown];
  $('remove-file').disabled = page.shown === MOD_LIST;
}

// The mods changed: they are kept, checked and drawn with.
// The mods as they now stand: kept, written into the game folder, checked
// and drawn.
function refresh() {
  keepMods();
  writeGameFolder();
  check();
  draw();
}

function changed() {
  showFileList();
  refresh();
}

let typing = null;
function typed() {
  page.mods[page.shown] = $('editor').value;
  clearTimeout(typing);
  typing = setTimeout(refresh, 150);
}

// Takes these mods (path -> text) as the user's, as if typed in.
page.useMods = (mods) => {
  page.mods = { ...mods };
  changed();
};

// ---- downloads

function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// A tar archive of these files (name -> bytes), to unpack in a game folder.
// A name longer than the header's 100 bytes goes before its file in an
// extended header of its own, as POSIX tar gives one.
function tarOf(files) {
  const blocks = [];
  const encoder = new TextEncoder();
  const entries = [];
  for (const [name, bytes] of files) {
    const path = encoder.encode(name);
    if (path.length >= 100) {
      const record = (length) => `${length} path=${name}\n`;
      let length = encoder.encode(record(0)).length;
      while (encoder.encode(record(length)).length !== length) length = encoder.encode(record(length)).length;
      entries.push(['PaxHeader', encoder.encode(record(length)), 'x']);
    }
    entries.push([path.length >= 100 ? 'long-name' : name, bytes, '0']);
  }
  for (const [name, bytes, type] of entries) {
    const header = new Uint8Array(512);
    const put = (text, offset) => header.set(encoder.encode(text), offset);
    put(name, 0);
    put('0000644\0', 100);
    put('0000000\0', 108);
    put('0000000\0', 116);
    put(bytes.length.toString(8).padStart(11, '0') + '\0', 124);
    put('00000000000\0', 136);
    put('        ', 148);
    put(type, 156);
    put('ustar\x0000', 257);
    let sum = 0;
    for (const byte of header) sum += byte;
    put(sum.toString(8).padStart(6, '0') + '\0 ', 148);
    blocks.push(header, bytes, new Uint8Array((512 - (bytes.length % 512)) % 512));
  }
  blocks.push(new Uint8Array(1024));
  return new Blob(blocks, { type: 'application/x-tar' });
}

// The downloads' names say which world they hold, or that it has no seed.
function seedText() {
  const seed = readWorldFile('seed');
  return seed === null ? 'no-seed' : new TextDecoder().decode(seed);
}

function savePicture() {
  const path = '/play/world/picture.png';
  const status = run('render', 'world/picture.png');
  const FS = page.module.FS;
  if (status !== 0 || !FS.analyzePath(path).exists) return;
  const bytes = FS.readFile(path);
  FS.unlink(path);
  download(`fernwickvale-${seedText()}.png`, bytes, 'image/png');
}

function downloadWorld() {
  const files = [];
  for (const name of ['seed', 'map']) {
    const bytes = readWorldFile(name);
    if (bytes !== null) files.push(['world/' + name, bytes]);
  }
  download(`fernwickvale-world-${seedText()}.tar`, tarOf(files), 'application/x-tar');
}

// The mods as a tar archive of game/mods and mods/, to unpack in a game folder.
function downloadMods() {
  const encoder = new TextEncoder();
  const files = Object.keys(page.mods).filter(isModPath).sort().map((path) => [path, encoder.encode(page.mods[path])]);
  download('fernwickvale-mods.tar', tarOf(files), 'application/x-tar');
}

async function openMap(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const FS = page.module.FS;
  // An opened map has no seed of its own, and nothing of an older world
  // stays beside it for a later run to take as its own.
  removeTree(FS, '/play/world');
  FS.mkdir('/play/world');
  FS.writeFile('/play/world/map', bytes);
  draw();
}

// ---- start

function connect() {
  $('new-world').addEventListener('click', newWorld);
  $('save-picture').addEventListener('click', savePicture);
  $('download-world').addEventListener('click', downloadWorld);
  $('open-map').addEventListener('click', () => $('map-file').click());
  $('map-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) openMap(file);
  });
  $('file-choice').addEventListener('change', (event) => {
    page.shown = event.target.value;
    showFileList();
  });
  $('editor').addEventListener('input', typed);
  $('remove-file').addEventListener('click', () => {
    if (page.shown === MOD_LIST) return;
    delete page.mods[page.shown];
    page.shown = MOD_LIST;
    changed();
  });
  $('add-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = $('new-name').value;
    if (name === '' || name.includes('/') || name === '.' || name === '..') return;
    const path = 'mods/' + name;
    if (page.mods[path] === undefined) page.mods[path] = '';
    page.shown = path;
    $('new-name').value = '';
    changed();
    $('editor').focus();
  });
  $('bundled').addEventListener('click', () => {
    page.mods = bundledMods();
    page.shown = MOD_LIST;
    changed();
  });
}

Fernwickvale({
  canvas: $('window'),
  print: output,
  printErr: output,
  onWindowTitle: (title) => {
    document.title = title;
    $('window-title').textContent = title;
  },
}).then((module) => {
  page.module = module;
  module.FS.mkdir('/play');
  module.FS.mkdir('/play/world');
  page.mods = storedMods() || bundledMods();
  connect();
  showStorageNotes();
  showFileList();
  // The world first, then the checker's findings: the picture is what a
  // visitor waits for.
  newWorld();
  check();
  document.body.dataset.ready = 'true';
  // The frame after the first drawing is the one that shows it: when it
  // comes, in milliseconds from the navigation (for the benchmark).
  requestAnimationFrame(() => { page.pictureAt = performance.now(); });
});
