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
  logLines: [],          // the log as the programs wrote it, escape sequences and all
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
// it ends: a run can log thousands.
let unshown = document.createDocumentFragment();

function appendLogLine(line) {
  const row = document.createElement('div');
  let classes = new Set();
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
  addText(line.slice(at).replace(/\x1b\[[0-9;?]*[A-Za-z]/g, ''));
  unshown.appendChild(row);
}

function showLog() {
  const log = $('log');
  log.appendChild(unshown);
  unshown = document.createDocumentFragment();
  log.scrollTop = log.scrollHeight;
}

function output(line) {
  if (page.capture !== null) {
    page.capture.push(line);
  } else {
    page.logLines.push(line);
    appendLogLine(line);
  }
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

function storedMods() {
  try {
    const stored = JSON.parse(localStorage.getItem(STORAGE_KEY));
    if (stored && typeof stored[MOD_LIST] === 'string') return stored;
  } catch (error) {
    // Not ours, or not readable: the bundled mod is used.
  }
  return null;
}

function keepMods() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify(page.mods));
  } catch (error) {
    // Storage full or refused: the mods last for this visit.
  }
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
  for (const [path, text] of Object.entries(page.mods)) FS.writeFile('/play/' + path, text);
}

// ---- the programs

function run(...commandLine) {
  try {
    return page.module.ccall('runProgram', 'number', ['string'], [commandLine.join('\n')]);
  } finally {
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

// What the canvas shows, in words: the seed and how many cells each node has.
function describeWorld() {
  const seedBytes = readWorldFile('seed');
  const mapBytes = readWorldFile('map');
  const seed = seedBytes === null ? 'no seed (a map opened from a file)' : 'seed ' + new TextDecoder().decode(seedBytes);
  const counts = new Map();
  if (mapBytes !== null) {
    for (const line of new TextDecoder().decode(mapBytes).split('\n').slice(0, 50)) {
      for (const id of line.split(' ').slice(0, 50)) {
        if (id === '') continue;
        const name = page.module.ccall('nodeName', 'string', ['number'], [Number.parseInt(id, 10) || 0]);
        counts.set(name, (counts.get(name) || 0) + 1);
      }
    }
  }
  // A cell whose id no node has is drawn black and has no name to give.
  const parts = [...counts.entries()].map(([name, count]) => `${count} ${name || 'of no node (black)'}`);
  const text = `The world with ${seed}: ` + (parts.length > 0 ? parts.join(', ') : 'no cells') + '.';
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

// A fix-it from the checker's own advice: "did you mean X?" replaces the
// name that starts at the finding's column; "rename A to B" renames a file.
function fixFor(finding) {
  if (!finding.severity || finding.severity === 'note') return null;
  const rename = /: rename "mods\/([^"]+)" to "mods\/([^"]+)"/.exec(finding.message);
  if (rename !== null && page.mods['mods/' + rename[1]] !== undefined && page.mods['mods/' + rename[2]] === undefined) {
    return { label: `Rename to mods/${rename[2]}`, apply: () => renameFile('mods/' + rename[1], 'mods/' + rename[2]) };
  }
  const meant = /did you mean "([^"]+)"\?/.exec(finding.message);
  const text = page.mods[finding.path];
  if (meant === null || text === undefined) return null;
  const lines = text.split('\n');
  const index = finding.lineNumber - 1;
  if (index >= lines.length) return null;
  const line = lines[index];
  const start = finding.column - 1;
  let end = start;
  while (end < line.length && line[end] !== ' ' && line[end] !== '\t' && line[end] !== '\r') end++;
  if (end === start || line.slice(start, end) === meant[1]) return null;
  return {
    label: `Write "${meant[1]}"`,
    apply: () => {
      lines[index] = line.slice(0, start) + meant[1] + line.slice(end);
      page.mods[finding.path] = lines.join('\n');
      changed();
    },
  };
}

function showFindings(findings, counts) {
  const list = $('findings');
  list.textContent = '';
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
      const fix = fixFor(finding);
      if (fix !== null) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = fix.label;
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

function renameFile(from, to) {
  page.mods[to] = page.mods[from];
  delete page.mods[from];
  if (page.shown === from) page.shown = to;
  changed();
}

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

// A tar archive of the world folder's files, to unpack in a game folder.
function tarOf(files) {
  const blocks = [];
  const encoder = new TextEncoder();
  for (const [name, bytes] of files) {
    const header = new Uint8Array(512);
    const put = (text, offset) => header.set(encoder.encode(text), offset);
    put(name, 0);
    put('0000644\0', 100);
    put('0000000\0', 108);
    put('0000000\0', 116);
    put(bytes.length.toString(8).padStart(11, '0') + '\0', 124);
    put('00000000000\0', 136);
    put('        ', 148);
    put('0', 156);
    put('ustar\x0000', 257);
    let sum = 0;
    for (const byte of header) sum += byte;
    put(sum.toString(8).padStart(6, '0') + '\0 ', 148);
    blocks.push(header, bytes, new Uint8Array((512 - (bytes.length % 512)) % 512));
  }
  blocks.push(new Uint8Array(1024));
  return new Blob(blocks, { type: 'application/x-tar' });
}

function seedText() {
  const seed = readWorldFile('seed');
  return seed === null ? 'opened' : new TextDecoder().decode(seed);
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

async function openMap(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const FS = page.module.FS;
  // An opened map has no seed of its own.
  if (readWorldFile('seed') !== null) FS.unlink('/play/world/seed');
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
