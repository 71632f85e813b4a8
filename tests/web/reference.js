// What the native build makes of the same show: its headless screenshots and
// WAV are what the page must equal.
'use strict';
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const root = path.resolve(__dirname, '../..');
const webDir = process.env.KALVERO_WEB_DIR || path.join(root, 'build/web');
const nativeBuild = process.env.KALVERO_NATIVE_BUILD || path.join(root, 'build/default');
const kalvero = path.join(nativeBuild, 'host/kalvero');
const releaseFiles = ['KALVERO.EXE', 'KALVERO.DVT',
  ...Array.from({ length: 9 }, (_, i) => `KALVERO.00${i}`)];

function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `kalvero-${name}-`));
}

// A native headless run as a new user would start it: a fresh copy of the
// release's files and an empty drive C, no sound card named in the
// environment (the page has none either).
function runNative(args) {
  const work = tempDir('native');
  const show = path.join(work, 'show');
  fs.mkdirSync(show);
  for (const f of releaseFiles) fs.copyFileSync(path.join(nativeBuild, 'show', f), path.join(show, f));
  const env = { ...process.env };
  delete env.ULTRASND;
  delete env.BLASTER;
  execFileSync(kalvero, ['--headless', '--show-dir', show, '--drive-c', path.join(work, 'c'), ...args],
    { env, cwd: work, stdio: ['ignore', 'ignore', 'inherit'] });
  return work;
}

// An 8-bit RGB or RGBA PNG, non-interlaced (as the native host writes them),
// as RGBA bytes.
function readPng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const type = data.toString('latin1', offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(`${file}: not 8-bit non-interlaced`);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`${file}: colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = v & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    rgba[i * 4] = rows[i * channels];
    rgba[i * 4 + 1] = rows[i * channels + 1];
    rgba[i * 4 + 2] = rows[i * channels + 2];
    rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return { width, height, data: rgba };
}

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

module.exports = { root, webDir, nativeBuild, kalvero, runNative, readPng, sha256, tempDir };
