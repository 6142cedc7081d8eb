// The page around the game: the rides kept in the browser's storage and listed
// for download, the file inputs for replays and levels, and share links
// (index.html?replay=URL). The game itself (skorva.js) draws on the canvas
// and takes the keys there.
'use strict';

const rideFolder = '/game';  // the game's working folder: its rides and its 0.lev
const replayFolder = '/replays';
const syncPeriodMs = 1000;  // the game writes its rides out about once a second

const canvas = document.getElementById('canvas');
const statusLine = document.getElementById('status');
const rideList = document.getElementById('rides');

let currentRide = '';   // the name of the recording being written now: listed once closed
let syncing = false;
let syncAgain = false;
let listedUrls = [];

const modeTexts = [
  'Riding: Esc ends the ride, Backspace starts a new one.',
  'Replaying.',
  'Over. Backspace starts a new ride.',
];

function say(text) { statusLine.textContent = text; }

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

function readFileBytes(file) {
  return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

// A recording and, when one of the files is a ride log, its log beside it.
function replayFiles(files) {
  const list = Array.from(files);
  const recording = list.find((f) => !/\.ride$/.test(f.name));
  const log = list.find((f) => /\.ride$/.test(f.name));
  if (!recording) { say('Choose a recording (.rec) to replay.'); return; }
  Promise.all([readFileBytes(recording), log ? readFileBytes(log) : null]).then(([rec, ride]) => {
    const path = replayFolder + '/' + recording.name;
    FS.writeFile(path, rec);
    if (ride) FS.writeFile(path + '.ride', ride);
    else if (exists(path + '.ride')) FS.unlink(path + '.ride');
    Module.ccall('skorva_replay', 'number', ['string'], [path]);
    canvas.focus();
  });
}

function useLevelFile(file) {
  readFileBytes(file).then((bytes) => {
    FS.writeFile(rideFolder + '/0.lev', bytes);
    Module._skorva_level_chosen();
    say('Level ' + file.name + ' is in use from the next reload of the ride (every 1000 frames).');
    canvas.focus();
  });
}

// index.html?replay=URL: the recording at URL (and its log at URL.ride, when
// there is one) is replayed on load.
function fetchSharedReplay() {
  const url = new URLSearchParams(location.search).get('replay');
  if (!url) return Promise.resolve();
  const path = replayFolder + '/' + (baseName(new URL(url, location.href).pathname) || 'shared.rec');
  const bytesOf = (u) => fetch(u).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
  return Promise.all([bytesOf(url), bytesOf(url + '.ride')]).then(([rec, ride]) => {
    if (!rec) { say('Cannot load the shared recording ' + url + '.'); return; }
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
    setInterval(() => syncRides(), syncPeriodMs);
    canvas.focus();
  },
  onRideStarted: (path) => { currentRide = baseName(path); },
  onRideClosed: (path) => {
    if (baseName(path) === currentRide) currentRide = '';
    syncRides();
    listRides();
  },
  onModeChanged: (mode) => say(modeTexts[mode] || ''),
};

document.getElementById('replay-file').addEventListener('change', (e) => {
  if (e.target.files.length) replayFiles(e.target.files);
  e.target.value = '';
});
document.getElementById('level-file').addEventListener('change', (e) => {
  if (e.target.files.length) useLevelFile(e.target.files[0]);
  e.target.value = '';
});
canvas.addEventListener('mousedown', () => canvas.focus());
