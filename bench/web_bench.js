#!/usr/bin/env node
// The web build's figures: what a player downloads (raw and gzipped), the time from the page's
// start to its first drawn frame on a local server (the median of several loads), and the menu's
// frame rate in headless Chromium (SwiftShader, the CPU's WebGL) against the native gles2 build's
// frame of the same menu (frame_bench MenuFrame, on the X display in DISPLAY with Mesa's llvmpipe)
// as a ratio of the two measured in the same run.
//   node --experimental-websocket bench/web_bench.js [WEB_BUILD [GLES2_BUILD]]
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {GameSession, Source, waitFor} = require('../tests/web/game.js');

const web = path.resolve(process.argv[2] || path.join(Source, 'build-web'));
const gles2 = path.resolve(process.argv[3] || path.join(Source, 'build-gles2'));
const Loads = 5;
const RateSeconds = 5;

// When the first frame the game drew was shown: the first animation frame after its first clear,
// in milliseconds from the page's start.
const FirstFrame = `
    (function () {
        const clear = WebGLRenderingContext.prototype.clear;
        WebGLRenderingContext.prototype.clear = function (mask) {
            if (window.orvexBenchFirstFrame === undefined) {
                window.orvexBenchFirstFrame = null;
                requestAnimationFrame(() => { window.orvexBenchFirstFrame = performance.now(); });
            }
            return clear.call(this, mask);
        };
    })();`;

function sizes() {
    const files = [path.join(Source, 'web', 'vexmire.html'), path.join(Source, 'web', 'page.js'),
                   ...['vexmire.js', 'vexmire.wasm', 'vexmire.data'].map((name) => path.join(web, name))];
    let raw = 0, gzipped = 0;
    for (const file of files) {
        const bytes = fs.readFileSync(file);
        const packed = zlib.gzipSync(bytes, {level: 9}).length;
        console.log(`  ${path.basename(file).padEnd(14)} ${(bytes.length / 1e6).toFixed(3).padStart(7)} MB raw, ${(packed / 1e6).toFixed(3).padStart(7)} MB gzipped`);
        raw += bytes.length;
        gzipped += packed;
    }
    console.log(`download: ${(raw / 1e6).toFixed(2)} MB raw, ${(gzipped / 1e6).toFixed(2)} MB gzipped`);
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

async function firstFrames() {
    const times = [];
    for (let i = 0; i < Loads; ++i) {
        const game = await GameSession.open({build: web, query: null});
        try {
            await game.browser.send('Page.addScriptToEvaluateOnNewDocument', {source: FirstFrame});
            await game.load('?autostart');
            times.push(await waitFor('the first frame', 120, () => game.browser.evaluate('window.orvexBenchFirstFrame || 0')));
        } finally {
            await game.close();
        }
    }
    console.log(`first frame: ${median(times).toFixed(0)} ms after the page's start (median of ${Loads} loads: ${times.map((t) => t.toFixed(0)).join(', ')})`);
}

async function webRate() {
    const game = await GameSession.open({build: web});
    try {
        await game.started();
        await game.settle('menu', 600, 240, 424, 260);
        const sample = () => game.browser.evaluate('[window.orvexTestFrames, performance.now()]');
        const [f0, t0] = await sample();
        await waitFor(`${RateSeconds} s of frames`, RateSeconds + 60, async () => (await sample())[1] - t0 >= RateSeconds * 1000, 250);
        const [f1, t1] = await sample();
        return ((f1 - f0) * 1000) / (t1 - t0);
    } finally {
        await game.close();
    }
}

function nativeRate() {
    const bench = path.join(gles2, 'frame_bench');
    if (!fs.existsSync(bench)) return null;
    const out = execFileSync(bench, ['--benchmark_filter=MenuFrame'], {cwd: gles2, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
                                                                       env: {...process.env, LIBGL_ALWAYS_SOFTWARE: '1'}});
    const found = /MenuFrame.*?\bfps=([0-9.]+)/.exec(out);
    return found ? Number(found[1]) : null;
}

async function main() {
    if (!fs.existsSync(path.join(web, 'vexmire.wasm'))) throw new Error(`no web build in ${web} (scripts/build.sh web)`);
    sizes();
    await firstFrames();
    const webFps = await webRate();
    const nativeFps = process.env.DISPLAY ? nativeRate() : null;
    if (nativeFps) {
        console.log(`menu frame rate: ${webFps.toFixed(1)} frames/s in Chromium (SwiftShader), ${nativeFps.toFixed(1)} native gles2 (llvmpipe): ${(webFps / nativeFps).toFixed(3)} of native`);
    } else {
        console.log(`menu frame rate: ${webFps.toFixed(1)} frames/s in Chromium (SwiftShader); no native figure (needs DISPLAY and ${gles2}/frame_bench: cmake --build build-gles2 --target frame_bench)`);
    }
}

main().then(() => process.exit(0), (error) => {
    console.error(`web_bench: ${error.message}`);
    process.exit(1);
});
