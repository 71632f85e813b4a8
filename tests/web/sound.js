// The sound side of the page tests: a sound output for the browsers (a
// PulseAudio server with a null sink, where Debian's pulseaudio is there:
// headless Firefox and WebKit play to no device otherwise and their sound
// stops), and the native WAV's samples to compare with what the page played.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kSecond = 44000;  // the card's rate in the show's first minute

// Starts a private PulseAudio server that plays to nowhere at the rate of a
// real device, and resolves once it takes clients (a browser that finds no
// server at its start may wait on it for ever); null where there is none.
async function startNullOutput() {
  try {
    execFileSync('sh', ['-c', 'command -v pulseaudio'], { stdio: 'ignore' });
  } catch (e) {
    return null;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvero-pulse-'));
  const socket = path.join(dir, 'native');
  // It ends by itself a minute after its last client, should the tests be
  // stopped before they stop it.
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=60', '--disable-shm=yes',
    '--load=module-null-sink sink_name=kalvero',
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir }, stdio: 'ignore' });
  const stop = () => server.kill();
  for (let waited = 0; !fs.existsSync(socket); waited += 50) {
    if (waited > 10000 || server.exitCode !== null) {
      stop();
      throw new Error('pulseaudio did not start');
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { env: { PULSE_SERVER: `unix:${socket}` }, stop };
}

// A 16-bit stereo WAV's samples.
function wavFrames(bytes) {
  let at = 12;
  while (at < bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      if (bytes.readUInt16LE(at + 10) !== 2 || bytes.readUInt16LE(at + 22) !== 16 ||
          bytes.readUInt32LE(at + 12) !== kSecond) {
        throw new Error('not 16-bit stereo at the first minute\'s rate');
      }
    }
    if (id === 'data') {
      const data = bytes.subarray(at + 8, at + 8 + size);
      return new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.length));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data in the WAV');
}

// The samples from the first that is not silence (what is before it is the
// time the card was closed), in whole stereo frames.
function fromFirstSound(samples) {
  let start = samples.findIndex((s) => s !== 0);
  start -= start % 2;
  const heard = samples.subarray(start);
  return { samples: heard, frames: heard.length / 2 };
}

// SHA-256 of each second of stereo samples.
function secondHashes(samples) {
  const hashes = [];
  for (let at = 0; at < samples.length; at += kSecond * 2) {
    const piece = samples.subarray(at, at + kSecond * 2);
    hashes.push(crypto.createHash('sha256').update(Buffer.from(piece.buffer, piece.byteOffset, piece.byteLength)).digest('hex'));
  }
  return hashes;
}

module.exports = { kSecond, startNullOutput, wavFrames, fromFirstSound, secondHashes };
