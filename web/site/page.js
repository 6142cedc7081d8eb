// The page around the game: the rides kept in the browser's storage and listed
// for download, the file inputs for replays and levels, and share links
// (index.html?replay=URL). The game itself (skorva.js) draws on the canvas
// and takes the keys there.
'use strict';

const rideFolder = '/game';  // the game's working folder: its rides and its 0.lev
const replayFolder = '/replays';
const ghostFolder = '/ghosts';
const syncPeriodMs = 1000;  // the game writes its rides out about once a second

const canvas = document.getElementById('canvas');
const statusLine = document.getElementById('status');
const noticeLine = document.getElementById('notice');
const rideList = document.getElementById('rides');
const courseChooser = document.getElementById('course');

let currentRide = '';   // the name of the recording being written now: listed once closed
let syncing = false;
let syncAgain = false;
let listedUrls = [];

const modeTexts = [
  'Riding: Esc ends the ride, Backspace starts a new one.',
  'Replaying.',
  'Over. Backspace starts a new ride.',
];

function showMode(mode) { statusLine.textContent = modeTexts[mode] || ''; }
// What the page did with a file or link, or why it could not.
function say(text) { noticeLine.textContent = text; }

// Writes the in-memory rides folder to IndexedDB; a sync asked for while one
// runs follows it.
function syncRides(then) {
  if (syncing) { syncAgain = true; return; }
  syncing = true;
  FS.syncfs(false, (error) => {
    syncing = false;
    Module.ridesKept += 1;
    if (error) console.warn('skorva: keeping the rides failed:', error);
    if (syncAgain) { syncAgain = false; syncRides(); }
    if (then) then();
  });
}

function baseName(path) { return path.substring(path.lastIndexOf('/') + 1); }

function downloadLink(path, text) {
  const link = document.createElement('a');
  link.download = baseName(path);
  const url = URL.createObjectURL(new Blob([FS.readFile(path)], {type: 'application/octet-stream'}));
  listedUrls.push(url);
  link.href = url;
  link.textContent = text;
  return link;
}

function exists(path) {
  try { FS.stat(path); return true; } catch (e) { return false; }
}

// Every ride in the folder but the one being recorded, newest first.
function listRides() {
  for (const url of listedUrls) URL.revokeObjectURL(url);
  listedUrls = [];
  rideList.textContent = '';
  const names = FS.readdir(rideFolder).filter((n) => /\.rec$/.test(n)).sort().reverse();
  for (const name of names) {
    const path = rideFolder + '/' + name;
    if (name === currentRide) continue;
    const item = document.createElement('li');
    item.className = 'ride';
    const frames = FS.stat(path).size / 64;
    item.append(name + ' (' + frames + ' frames)');
    item.append(downloadLink(path, 'recording'));
    if (exists(path + '.ride')) item.append(downloadLink(path + '.ride', 'ride log'));
    rideList.append(item);
  }
}

// The course chooser: one option a course of the pack, labelled as
// `skorva --courses` lists it (its par and the player's best), the choice kept.
// On load the game rides the shipped course, course 1 of the pack.
function listCourses() {
  const chosen = courseChooser.value || '1';
  const lines = Module.ccall('skorva_courses', 'string', [], []).split('\n').filter((l) => l);
  for (const option of [...courseChooser.options]) if (option.value !== '0') option.remove();
  lines.forEach((line, i) => {
    const option = document.createElement('option');
    option.value = String(i + 1);
    option.textContent = line;
    courseChooser.append(option);
  });
  courseChooser.value = chosen;
}

function rideCourse(n) {
  if (!Module.ccall('skorva_course', 'number', ['number'], [n])) say('There is no course ' + n + '.');
  canvas.focus();
}

function readFileBytes(file) {
  return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

// A recording and, when one of the files is a ride log, its log beside it,
// written to folder; then use(path of the recording).
function takeRide(files, folder, use) {
  const list = Array.from(files);
  const recording = list.find((f) => !/\.ride$/.test(f.name));
  const log = list.find((f) => /\.ride$/.test(f.name));
  if (!recording) { say('Choose a recording (.rec), and its .rec.ride if you have it.'); return; }
  Promise.all([readFileBytes(recording), log ? readFileBytes(log) : null]).then(([rec, ride]) => {
    const path = folder + '/' + recording.name;
    FS.writeFile(path, rec);
    if (ride) FS.writeFile(path + '.ride', ride);
    else if (exists(path + '.ride')) FS.unlink(path + '.ride');
    use(path);
    canvas.focus();
  });
}

function replayFiles(files) {
  takeRide(files, replayFolder, (path) => Module.ccall('skorva_replay', 'number', ['string'], [path]));
}

function raceFiles(files) {
  takeRide(files, ghostFolder, (path) => Module.ccall('skorva_ghost', null, ['string'], [path]));
}

function useLevelFile(file) {
  readFileBytes(file).then((bytes) => {
    FS.writeFile(rideFolder + '/0.lev', bytes);
    courseChooser.value = '0';
    Module._skorva_level_chosen();
    say('Level ' + file.name + ' is in use from the next reload of the ride (every 1000 frames).');
    canvas.focus();
  });
}

// index.html?replay=URL: the recording at URL (and its log at URL.ride, when
// there is one) is replayed on load.
function fetchSharedReplay() {
  const asked = new URLSearchParams(location.search).get('replay');
  if (!asked) return Promise.resolve();
  // Only a recording of this site: a link must not make the page fetch from
  // anywhere else.
  let url;
  try { url = new URL(asked, location.href); } catch (e) { url = null; }
  if (!url || url.origin !== location.origin) {
    say('A shared recording must be on this site: ' + asked + ' is not.');
    return Promise.resolve();
  }
  const path = replayFolder + '/' + (baseName(url.pathname) || 'shared.rec');
  const bytesOf = (u) => fetch(u).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
  return Promise.all([bytesOf(url.href), bytesOf(url.href + '.ride')]).then(([rec, ride]) => {
    if (!rec) { say('Cannot load the shared recording ' + asked + '.'); return; }
    FS.writeFile(path, new Uint8Array(rec));
    if (ride) FS.writeFile(path + '.ride', new Uint8Array(ride));
    Module.arguments.push(path);
  });
}

// Before the game starts: the rides kept in IndexedDB are read back, and a
// shared recording is fetched.
function setUpFiles() {
  FS.mkdir(rideFolder);
  FS.mount(IDBFS, {}, rideFolder);
  FS.mkdir(replayFolder);
  FS.mkdir(ghostFolder);
  Module.addRunDependency('skorva-files');
  FS.syncfs(true, (error) => {
    if (error) console.warn('skorva: reading the kept rides failed:', error);
    fetchSharedReplay().then(() => Module.removeRunDependency('skorva-files'));
  });
}

var Module = {
  canvas: canvas,
  arguments: [],
  ridesKept: 0,  // writes of the rides folder to IndexedDB done
  preRun: [setUpFiles],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    listRides();
    listCourses();
    setInterval(() => syncRides(), syncPeriodMs);
    canvas.focus();
  },
  onRideStarted: (path) => { currentRide = baseName(path); },
  onRideClosed: (path) => {
    if (baseName(path) === currentRide) currentRide = '';
    syncRides();
    listRides();
    listCourses();  // the ride may be a new best
  },
  onModeChanged: showMode,
};

document.getElementById('replay-file').addEventListener('change', (e) => {
  if (e.target.files.length) replayFiles(e.target.files);
  e.target.value = '';
});
document.getElementById('ghost-file').addEventListener('change', (e) => {
  if (e.target.files.length) raceFiles(e.target.files);
  e.target.value = '';
});
document.getElementById('level-file').addEventListener('change', (e) => {
  if (e.target.files.length) useLevelFile(e.target.files[0]);
  e.target.value = '';
});
courseChooser.addEventListener('change', () => rideCourse(Number(courseChooser.value)));
document.getElementById('race-best').addEventListener('change', (e) => {
  Module.ccall('skorva_race_best', null, ['number'], [e.target.checked ? 1 : 0]);
  canvas.focus();
});
canvas.addEventListener('mousedown', () => canvas.focus());
