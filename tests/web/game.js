// Vexmire 3D's page in headless Chromium, watched through its canvas's pixels and its log: a
// session serves web/ and the web build on 127.0.0.1, opens the page and starts the game; the
// helpers grab the canvas, wait for its picture to stand still, and find the hero on the fixed
// camera's view (the same geometry as the desktop's end-to-end tests, scripts/watch.sh).
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {Browser, waitFor} = require('./browser.js');
const {startServer} = require('../../scripts/serve.js');

const Source = path.resolve(__dirname, '../..');
const Width = 1024, Height = 768;

// Counts the frames the game draws (each begins by clearing the depth buffer; the sky covers
// the colours), before any script of the page runs.
const FrameCounter = `
    (function () {
        window.orvexTestFrames = 0;
        const clear = WebGLRenderingContext.prototype.clear;
        WebGLRenderingContext.prototype.clear = function (mask) {
            if (mask & this.DEPTH_BUFFER_BIT) window.orvexTestFrames++;
            return clear.call(this, mask);
        };
    })();`;

// The canvas's pixels in the page, RGBA from the top row down, as base64; or its hash.
const Grab = `
    (function (x, y, w, h, hashOnly) {
        const source = document.getElementById('canvas');
        let copy = window.orvexTestCopy;
        if (!copy) copy = window.orvexTestCopy = document.createElement('canvas');
        copy.width = w;
        copy.height = h;
        const context = copy.getContext('2d', {willReadFrequently: true});
        context.drawImage(source, x, y, w, h, 0, 0, w, h);
        const pixels = context.getImageData(0, 0, w, h).data;
        if (hashOnly) {
            let a = 1, b = 0;
            for (let i = 0; i < pixels.length; ++i) {
                a = (a + pixels[i]) % 65521;
                b = (b + a) % 65521;
            }
            return b * 65536 + a;
        }
        let text = '';
        for (let i = 0; i < pixels.length; i += 32768)
            text += String.fromCharCode.apply(null, pixels.subarray(i, i + 32768));
        return btoa(text);
    })`;

const CrcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

// One PNG chunk: its length, type, data and the CRC of type and data.
function chunk(Type, Data) {
    const typed = Buffer.concat([Buffer.from(Type, 'ascii'), Data]);
    let crc = 0xffffffff;
    for (const byte of typed) crc = CrcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    const out = Buffer.alloc(12 + Data.length);
    out.writeUInt32BE(Data.length, 0);
    typed.copy(out, 4);
    out.writeUInt32BE((crc ^ 0xffffffff) >>> 0, 8 + Data.length);
    return out;
}

class Picture {
    constructor(Rgba, W = Width, H = Height) {
        this.rgba = Rgba;
        this.width = W;
        this.height = H;
    }
    at(X, Y) {
        const i = 4 * (Y * this.width + X);
        return [this.rgba[i], this.rgba[i + 1], this.rgba[i + 2]];
    }
    // Mean of (R + G + B) / 3 over a rectangle.
    brightness(X, Y, W, H) {
        let sum = 0;
        for (let y = Y; y < Y + H; ++y)
            for (let x = X; x < X + W; ++x) {
                const [r, g, b] = this.at(x, y);
                sum += (r + g + b) / 3;
            }
        return sum / (W * H);
    }
    // Mean absolute difference per channel over a rectangle.
    diff(Other, X = 0, Y = 0, W = this.width, H = this.height) {
        let sum = 0;
        for (let y = Y; y < Y + H; ++y)
            for (let x = X; x < X + W; ++x) {
                const a = this.at(x, y), b = Other.at(x, y);
                sum += Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
            }
        return sum / (3 * W * H);
    }
    // The runs of columns (along x) or rows (along y) in which the rectangle differs from Other by
    // more than Threshold in a channel somewhere: [first, last, middle] each.
    runs(Other, Axis, X, Y, W, H, Threshold) {
        const along = Axis === 'x' ? W : H, across = Axis === 'x' ? H : W;
        const found = [];
        let start = -1;
        for (let i = 0; i <= along; ++i) {
            let differs = false;
            for (let j = 0; i < along && j < across && !differs; ++j) {
                const x = Axis === 'x' ? X + i : X + j, y = Axis === 'x' ? Y + j : Y + i;
                const a = this.at(x, y), b = Other.at(x, y);
                differs = Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2])) > Threshold;
            }
            if (differs && start < 0) start = i;
            if (!differs && start >= 0) {
                const first = start + (Axis === 'x' ? X : Y), last = i - 1 + (Axis === 'x' ? X : Y);
                found.push([first, last, (first + last) / 2]);
                start = -1;
            }
        }
        return found;
    }
    // As a PNG file (node's zlib deflates it; the rows go unfiltered).
    save(File) {
        const rows = Buffer.alloc((this.width * 3 + 1) * this.height);
        for (let y = 0; y < this.height; ++y)
            for (let x = 0; x < this.width; ++x) {
                const from = 4 * (y * this.width + x), to = y * (this.width * 3 + 1) + 1 + 3 * x;
                rows[to] = this.rgba[from];
                rows[to + 1] = this.rgba[from + 1];
                rows[to + 2] = this.rgba[from + 2];
            }
        const header = Buffer.alloc(13);
        header.writeUInt32BE(this.width, 0);
        header.writeUInt32BE(this.height, 4);
        header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
        fs.writeFileSync(File, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                                              chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
    }
}

// The fixed camera's view of the level (scripts/watch.sh): 31.5 pixels a cell at the hero's depth;
// cell column X starts at 512 + (X - 17) * 31.5, row Y at 384 + (Y - 11) * 31.5.
const HeroUnit = 31.5;
const cellLeft = (X) => 512 + (X - 17) * HeroUnit;
const rowTop = (Y) => 384 + (Y - 11) * HeroUnit;

class GameSession {
    // Options: build (the web build folder), roots (the folders served, in place of web/ and the
    // build), page (the page's file name, vexmire.html unless given), replaced (paths served with
    // other bytes), query (added to the page's address; "?autostart" unless given, null: the page
    // is not opened yet), keep (a folder for the pictures), webgl (false: a browser without it).
    static async open(Options = {}) {
        const build = Options.build || path.join(Source, 'build-web');
        const roots = Options.roots || [path.join(Source, 'web'), build];
        const {server, port} = await startServer({roots, replaced: Options.replaced || {}});
        let browser;
        try {
            browser = await Browser.launch({webgl: Options.webgl});
            await browser.openPage();
            await browser.send('Page.addScriptToEvaluateOnNewDocument', {source: FrameCounter});
        } catch (e) {
            if (browser) await browser.close();
            server.close();
            throw e;
        }
        const session = new GameSession(browser, server, port, Options);
        if (Options.query !== null) await session.load(Options.query === undefined ? '?autostart' : Options.query);
        return session;
    }

    constructor(Browser, Server, Port, Options) {
        this.browser = Browser;
        this.server = Server;
        this.address = `http://127.0.0.1:${Port}/${Options.page || 'vexmire.html'}`;
        this.keep = Options.keep || null;
        this.kept = 0;
        if (this.keep) fs.mkdirSync(this.keep, {recursive: true});
    }

    async load(Query) {
        await this.browser.navigate(this.address + Query);
    }

    async close() {
        await this.browser.close();
        this.server.close();
    }

    state() {
        return this.browser.evaluate('document.body.dataset.state || ""');
    }

    // Waits for the game to run with its window open: the page says so and the canvas has drawn.
    async started(Seconds = 120) {
        await waitFor('the game to start on the page', Seconds, async () => {
            const state = await this.state();
            if (state === 'failed' || state === 'nowebgl') throw new Error(`the page says ${state}: ${await this.browser.evaluate('document.getElementById("status").textContent')}`);
            return state === 'running' && (await this.frames()) > 0;
        });
    }

    frames() {
        return this.browser.evaluate('window.orvexTestFrames || 0');
    }

    async grab(X = 0, Y = 0, W = Width, H = Height) {
        const full = new Uint8Array(4 * Width * Height);
        // In bands of rows: node's WebSocket does not take a message of the whole canvas.
        for (let top = Y; top < Y + H; top += 128) {
            const rows = Math.min(128, Y + H - top);
            const part = Buffer.from(await this.browser.evaluate(`${Grab}(${X}, ${top}, ${W}, ${rows}, false)`), 'base64');
            // Kept at the canvas's own coordinates, so every picture is read the same way.
            for (let row = 0; row < rows; ++row)
                part.copy(full, 4 * ((top + row) * Width + X), 4 * row * W, 4 * (row + 1) * W);
        }
        return new Picture(full);
    }

    hash(X, Y, W, H) {
        return this.browser.evaluate(`${Grab}(${X}, ${Y}, ${W}, ${H}, true)`);
    }

    // Waits until the rectangle stands still and returns the picture: unchanged through two frames
    // the game drew once 100 ms (five updates) had passed since its last change. Whatever moves in
    // the game moves every update, so a slow renderer makes the wait longer, never the answer.
    async settle(What, X, Y, W, H, Seconds = 90) {
        let last = null, changedAt = 0, framesThen = null;
        await waitFor(`the picture (${What}) to stand still`, Seconds, async () => {
            const frames = await this.frames();
            const hash = await this.hash(X, Y, W, H);
            const now = Date.now();
            if (hash !== last) {
                last = hash;
                changedAt = now;
                framesThen = null;
                return false;
            }
            if (framesThen === null) {
                if (now - changedAt >= 100) framesThen = frames;
                return false;
            }
            return frames >= framesThen + 2;
        }, 20);
        const picture = await this.grab();
        this.save(What, picture);
        return picture;
    }

    // Keeps a picture in the session's folder, when it has one.
    save(Name, Picture) {
        if (!this.keep) return;
        this.kept++;
        Picture.save(path.join(this.keep, `${String(this.kept).padStart(2, '0')}-${Name}.png`));
    }

    // The log as the game has written it so far, in lines without their time stamps.
    async log() {
        const text = await this.browser.evaluate(`(() => {
            try { return new TextDecoder('windows-1251').decode(FS.readFile('/XLOG.txt')); } catch (e) { return ''; }
        })()`);
        return text.split(/\r?\n/).filter((line) => line !== '').map((line) => line.replace(/^\[[- 0-9]*\] /, ''));
    }

    async logHas(Text) {
        return (await this.log()).some((line) => line.includes(Text));
    }

    async click(X, Y) {
        await this.browser.mouseMove(X, Y);
        await this.browser.mouseDown(X, Y);
        await this.browser.mouseUp(X, Y);
    }
}

module.exports = {GameSession, Picture, Width, Height, HeroUnit, cellLeft, rowTop, Source, waitFor};
