// The game's page in headless Chromium, one case a run, each in a browser of its own (a fresh
// profile: no saves, no IndexedDB) on the web build in build-web/:
//   frame      the menu at rest against the desktop gles2 build's picture of the same moment
//              (ORVEX_GLES2_FRAMES, by default build-gles2/frames; skipped without it)
//   menu       hovering "new" lights its band and no other
//   play       a click on "new" shows level l1 with the hero on its start cell (3, 21); Right and
//              Left walk it; Escape ends the main loop and the log says so in order
//   reload     the options' choice and a saved game survive a reload of the page
//   damaged    a damaged button picture in the packed Data folder draws the default texture and
//              logs why; the game plays on
//   gamepad    a scripted gamepad (the browser's Gamepad API, driven by the test) plays the menu
//   sound      the mixer's output while the menu is clicked is not silence
//   page       the loading bar, the click that starts the game, the canvas fitted to a window of
//              another shape, the full-screen button
//   screenshot the screenshot key downloads the canvas as a BMP file
//   own        a game of one's own, built as docs/web.md says against the engine installed from the
//              web build, plays in its page
//   nowebgl    a browser without WebGL gets the page's message instead of the game
//   node --experimental-websocket web_test.js CASE [PICTURES]
// Exit code 0: passed; 1: failed (with the reason); 77: skipped.
'use strict';

const fs = require('fs');
const path = require('path');
const {GameSession, Picture, Width, Height, HeroUnit, cellLeft, rowTop, Source, waitFor} = require('./game.js');

class Failure extends Error {}
function check(Condition, Message) {
    if (!Condition) throw new Failure(Message);
}

const MenuBox = [600, 240, 424, 260];
// Everything below the heads-up text, whose frame counter changes on its own.
const Scene = [0, 120, 1024, 648];
const buttonTop = (N) => 250 + 50 * (N - 1);
const faceBrightness = (P, N) => P.brightness(800, buttonTop(N) + 8, 200, 32);

async function menuAtRest(Game) {
    await Game.started();
    return Game.settle('menu', ...MenuBox);
}

// Holds the left button on (X, Y) until Done() says the click was taken.
async function clickUntil(Game, X, Y, What, Done) {
    await Game.browser.mouseMove(X, Y);
    await Game.browser.mouseDown(X, Y);
    try {
        await waitFor(What, 60, Done);
    } finally {
        await Game.browser.mouseUp(X, Y);
    }
}

async function holdKeyUntil(Game, Code, What, Done, Seconds = 60) {
    await Game.browser.keyDown(Code);
    try {
        return await waitFor(What, Seconds, Done);
    } finally {
        await Game.browser.keyUp(Code);
    }
}

// ---- menu ------------------------------------------------------------------------------------

// The desktop gles2 build's picture of the menu at rest (its rows from the bottom up, RGB), or
// null where its GL tests have not run.
function desktopMenu() {
    const reference = path.join(process.env.ORVEX_GLES2_FRAMES || path.join(Source, 'build-gles2', 'frames'),
                                'gles2-StartUpWithMenu.rgb');
    if (!fs.existsSync(reference)) return null;
    const bytes = fs.readFileSync(reference);
    check(bytes.length === Width * Height * 3, `${reference} is not a 1024 x 768 RGB picture`);
    const rgba = new Uint8Array(Width * Height * 4);
    for (let y = 0; y < Height; ++y)
        for (let x = 0; x < Width; ++x) {
            const from = 3 * ((Height - 1 - y) * Width + x), to = 4 * (y * Width + x);
            rgba.set(bytes.subarray(from, from + 3), to);
            rgba[to + 3] = 255;
        }
    return new Picture(rgba);
}

// The menu at rest is the desktop's frame of the same moment, within the tolerance the GPU
// backends are held to: on average at most one step in 255, and at most 0.5 % of the pixels more
// than 8 steps off in a channel.
async function frame(Game, Desktop) {
    const rest = await menuAtRest(Game);
    Game.save('desktop-gles2', Desktop);
    let sum = 0, off = 0;
    for (let p = 0; p < Width * Height; ++p) {
        let worst = 0;
        for (let k = 0; k < 3; ++k) {
            const d = Math.abs(rest.rgba[4 * p + k] - Desktop.rgba[4 * p + k]);
            sum += d;
            worst = Math.max(worst, d);
        }
        off += worst > 8;
    }
    const mean = sum / (3 * Width * Height), share = (100 * off) / (Width * Height);
    check(mean <= 1 && share <= 0.5,
          `the menu differs from the desktop gles2 frame: mean ${mean.toFixed(3)} steps (at most 1), ${share.toFixed(3)} % off by more than 8 (at most 0.5)`);
    console.log(`PASS: the menu at rest against the desktop gles2 frame: mean difference ${mean.toFixed(3)} steps, ${share.toFixed(3)} % of pixels off by more than 8`);
}

async function menu(Game) {
    const rest = await menuAtRest(Game);
    // The band under the pointer lights, and only that band.
    const plain = [0, 1, 2, 3, 4, 5].map((n) => (n ? faceBrightness(rest, n) : 0));
    await Game.browser.mouseMove(900, 275);
    let lit;
    await waitFor('"new" to light under the pointer', 60, async () => {
        lit = await Game.grab();
        return faceBrightness(lit, 1) > plain[1] + 15;
    });
    lit = await Game.settle('new-lit', ...MenuBox);
    for (let n = 2; n <= 5; ++n)
        check(Math.abs(faceBrightness(lit, n) - plain[n]) < 5, `button ${n} changed with the pointer on "new"`);
    console.log(`PASS: "new" lit from ${plain[1].toFixed(1)} to ${faceBrightness(lit, 1).toFixed(1)} under the pointer, the others as they were`);
}

// ---- play ------------------------------------------------------------------------------------

// The hero walks on row 21 of l1 from cell column 3; the rows 20 to 22 across the playing field.
const StartX = 3, StartY = 21;
const HeroWalk = [20, Math.floor(rowTop(StartY - 1)), 986, 3 * 32];

// The columns where the hero's strip differs from Reference, as runs [first, last, middle]. Runs
// less than half a cell apart are one figure: the hero's own columns can match the background
// where he stands between two cells, and where a frame catches him is up to the machine's speed.
function heroRuns(Picture, Reference) {
    const figures = [];
    for (const run of Picture.runs(Reference, 'x', ...HeroWalk, 40)) {
        const last = figures[figures.length - 1];
        if (last && run[0] - last[1] - 1 < HeroUnit / 2) {
            last[1] = run[1];
            last[2] = (last[0] + last[1]) / 2;
        } else {
            figures.push(run);
        }
    }
    return figures;
}
// Two runs of difference, their middles at least two cells apart: the figure (a cell wide) is
// clear of where it stood in the reference.
function clearOf(Picture, Reference) {
    const runs = heroRuns(Picture, Reference);
    return runs.length === 2 && runs[1][2] - runs[0][2] >= 2 * HeroUnit ? runs : null;
}

async function startNewGame(Game) {
    const rest = await menuAtRest(Game);
    await clickUntil(Game, 900, 275, 'the level to change after a click on "new"', async () =>
        (await Game.grab()).diff(rest, 20, 130, 700, 570) > 5);
    // The menu slides out for good; the scene then stands still.
    return Game.settle('new', ...Scene);
}

// Ends the game with Escape and checks the log's shutdown: the loop's stop after its start, every
// texture loaded given back in reverse order, the window destroyed, the close line last.
async function escapeEnds(Game) {
    await holdKeyUntil(Game, 'Escape', 'the game to end after Escape', async () => (await Game.state()) === 'ended', 60);
    // The runtime's end is the page's notice, not an error left to it.
    check(Game.browser.errors.length === 0, `the page had uncaught errors: ${Game.browser.errors.join('; ')}`);
    const raw = await Game.browser.evaluate(`Array.from(FS.readFile('/XLOG.txt')).map((c) => String.fromCharCode(c)).join('')`);
    check(raw.endsWith('\r\n'), 'the log does not end in CR LF');
    const lines = raw.slice(0, -2).split('\r\n');
    for (const line of lines) check(/^\[-*[0-9]+\] /.test(line) && line.indexOf('] ') >= 8, `a log line has no time stamp: ${line}`);
    const body = lines.map((line) => line.slice(line.indexOf('] ') + 2));
    const at = (text) => body.indexOf(text);
    check(body[0] === '"Orvex 4.0.0" log start', `the log begins with ${body[0]}`);
    const start = at('Engine  : Main Loop start'), stop = at('Engine  : Main Loop stop');
    check(start > 0 && stop > start, `the log has the main loop's start at line ${start + 1} and its stop at line ${stop + 1}`);
    const loaded = [], unloaded = [];
    body.forEach((line, i) => {
        const load = /^Texture : (?:Loaded|Create) #([0-9]+)\t/.exec(line), unload = /^Texture : Unload #([0-9]+)\t/.exec(line);
        if (load) loaded.push(Number(load[1]));
        if (unload) {
            check(i > stop, `a texture was given back before the loop stopped: ${line}`);
            unloaded.push(Number(unload[1]));
        }
    });
    check(loaded.length > 20 && unloaded.length === loaded.length,
          `${loaded.length} textures were made and ${unloaded.length} given back`);
    const destroy = at('Window  : Destroy main window');
    check(destroy > stop, `the window's destruction is at line ${destroy + 1}, before the loop's stop at ${stop + 1}`);
    check(body[body.length - 1] === '"Orvex 4.0.0" log close', `the log's last line is ${body[body.length - 1]}`);
    console.log(`PASS: Escape ended the main loop; the log has the loop's stop, ${unloaded.length} textures given back, the window destroyed and the close line last`);
}

async function play(Game) {
    const fresh = await startNewGame(Game);

    // Right until the hero is clear of its start: the difference then shows the figure twice.
    let runs;
    await holdKeyUntil(Game, 'ArrowRight', 'Right to walk the hero clear of its start cell', async () => {
        runs = clearOf(await Game.grab(), fresh);
        return runs;
    });
    const right = await Game.settle('right', ...HeroWalk);
    runs = clearOf(right, fresh);
    check(runs, `after Right the hero stands at no clear place; the difference runs ${JSON.stringify(heroRuns(right, fresh))}`);
    const [start, now] = runs;
    check(start[2] >= cellLeft(StartX) && start[2] <= cellLeft(StartX + 1),
          `after "new" the hero stood at x ${start[2]}, outside the start cell ${StartX} at x ${cellLeft(StartX)}..${cellLeft(StartX + 1)}`);
    const rows = right.runs(fresh, 'y', start[0], HeroWalk[1], start[1] - start[0] + 1, HeroWalk[3], 40);
    check(rows.length > 0 && rows[0][2] >= rowTop(StartY) - HeroUnit / 2 && rows[0][2] <= rowTop(StartY + 1),
          `after "new" the hero's figure spans rows ${JSON.stringify(rows)}, not the start row ${StartY} at y ${rowTop(StartY)}..${rowTop(StartY + 1)}`);
    console.log(`PASS: "new" showed l1 with the hero on its start cell (${StartX}, ${StartY}), at x ${start[2]}; Right walked it to x ${now[2]}`);

    // Left walks it back: against the picture after Right, it leaves its place there to the left.
    let back;
    await holdKeyUntil(Game, 'ArrowLeft', 'Left to walk the hero back', async () => {
        const runsNow = heroRuns(await Game.grab(), right);
        back = runsNow.length === 2 && runsNow[1][2] - runsNow[0][2] >= 2 * HeroUnit && Math.abs(runsNow[1][2] - now[2]) < HeroUnit ? runsNow : null;
        return back;
    });
    check(back[0][2] < now[2], `Left moved the hero to x ${back[0][2]}, not left of ${now[2]}`);
    console.log(`PASS: Left walked the hero back from x ${now[2]} to x ${back[0][2]}`);

    await escapeEnds(Game);
}

// ---- reload ----------------------------------------------------------------------------------

const ConfigFolder = '/home/web_user/.config/vexmire3d';

async function fileText(Game, Name) {
    return Game.browser.evaluate(`(() => {
        try { return FS.readFile('${ConfigFolder}/${Name}', {encoding: 'utf8'}); } catch (e) { return null; }
    })()`);
}

// A click in a GUI window, which acts on the release: held until the game has drawn three frames
// (it reads the mouse once a frame) and then let go.
async function guiClick(Game, X, Y) {
    await Game.browser.mouseMove(X, Y);
    await Game.browser.mouseDown(X, Y);
    try {
        const from = await Game.frames();
        await waitFor(`the game to see the press at (${X}, ${Y})`, 60, async () => (await Game.frames()) >= from + 3);
    } finally {
        await Game.browser.mouseUp(X, Y);
    }
}

async function reload(Game) {
    // The options: "Fast" chosen and OK, which saves the settings.
    const rest = await menuAtRest(Game);
    await clickUntil(Game, 900, 425, 'the options window to open', async () => (await Game.grab()).diff(rest, 250, 180, 420, 300) > 10);
    const options = await Game.settle('options', 250, 180, 420, 300);
    await clickUntil(Game, 526, 364, '"Fast" to be marked', async () => (await Game.grab()).diff(options, 500, 350, 40, 30) > 3);
    await guiClick(Game, 602, 452);
    await waitFor('OK to save the settings', 60, () => Game.logHas(`Game    : Settings saved to ${ConfigFolder}/settings.txt`));
    await waitFor('the menu to come back', 60, async () => (await Game.grab()).diff(rest, 780, 240, 244, 260) < 1);
    // A game in progress is saved when it ends; the hero walked one way first, so the saved place
    // is not the start.
    await clickUntil(Game, 900, 275, 'the level to change after a click on "new"', async () =>
        (await Game.grab()).diff(rest, 20, 130, 700, 570) > 5);
    const fresh = await Game.settle('new', ...Scene);
    await holdKeyUntil(Game, 'ArrowRight', 'Right to walk the hero clear of its start cell', async () => clearOf(await Game.grab(), fresh));
    await Game.settle('walked', ...HeroWalk);
    await holdKeyUntil(Game, 'Escape', 'the game to end after Escape', async () => (await Game.state()) === 'ended');
    const saved = await fileText(Game, 'savegame.txt');
    check(saved && /^vexmire3d savegame 2\n/.test(saved), `no saved game after the game ended: ${saved}`);
    const heroX = Number(/\nherox ([-0-9.]+)\n/.exec(saved)[1]);
    check(heroX > StartX + 1, `the saved game has the hero at x ${heroX}, not where it walked to`);
    const settings = await fileText(Game, 'settings.txt');
    check(settings === 'vexmire3d settings 1\nfullscreen 0\nmusic 1\nsounds 1\nmousespeed 2\n',
          `the settings file holds: ${settings}`);
    await waitFor('the saved files to reach IndexedDB', 30, () => Game.browser.evaluate('Module.orvexFlushed().then(() => true)'));

    await Game.load('?autostart');
    const again = await menuAtRest(Game);
    check((await fileText(Game, 'savegame.txt')) === saved, 'the saved game read back after the reload is not the one written');
    check((await fileText(Game, 'settings.txt')) === settings, 'the settings read back after the reload are not the ones written');
    check(!(await Game.logHas('No settings file')), 'after the reload the game found no settings file');
    // "load" brings the saved game back: the hero where it was, not on the start cell.
    await clickUntil(Game, 900, 325, 'the level to change after a click on "load"', async () =>
        (await Game.grab()).diff(again, 20, 130, 700, 570) > 5);
    const loaded = await Game.settle('loaded', ...Scene);
    check(await Game.logHas('Game    : Game loaded from ' + ConfigFolder + '/savegame.txt'), 'the log does not say the game was loaded');
    const runs = heroRuns(loaded, fresh);
    check(runs.length === 2 && Math.abs(runs[1][2] - (cellLeft(heroX) + HeroUnit / 2)) < HeroUnit,
          `after "load" the hero is not at x ${heroX}: the difference against the new game runs ${JSON.stringify(runs)}`);
    console.log(`PASS: the settings and the saved game (hero at x ${heroX}) survived the reload, and "load" put the hero back there`);
}

// ---- damaged ---------------------------------------------------------------------------------

// The packed Data folder with one file's bytes changed: the package's file list is in vexmire.js.
function damagedPackage(Build, Name, Damage) {
    const script = fs.readFileSync(path.join(Build, 'vexmire.js'), 'utf8');
    const entry = new RegExp(`"filename":\\s*"${Name.replace(/[.]/g, '\\.')}",\\s*"start":\\s*([0-9]+),\\s*"end":\\s*([0-9]+)`).exec(script);
    if (!entry) throw new Failure(`${Name} is not in the package's file list`);
    const data = Buffer.from(fs.readFileSync(path.join(Build, 'vexmire.data')));
    Damage(data.subarray(Number(entry[1]), Number(entry[2])));
    return data;
}

async function damaged(Game) {
    const rest = await menuAtRest(Game);
    const line = 'Texture : Error Loading "Data\\Button\\new.bmp"';
    check(await Game.logHas(line), `the log has no line ${line}`);
    const lines = await Game.log();
    const reason = lines[lines.findIndex((l) => l.includes(line)) + 1] || '';
    check(reason.startsWith('Texture : "Data\\Button\\new.bmp": '), `the refusal has no reason after it: ${reason}`);
    // The default texture: a white frame with both diagonals on black, stretched over the button
    // (384 by 48 at x 770, y 250): the frame's top rows bright, the middle between the diagonals dark.
    const top = rest.brightness(800, 251, 160, 2), middle = rest.brightness(820, 266, 40, 16);
    check(top > middle + 80, `"new" is not drawn with the default texture: its top rows ${top.toFixed(1)}, its middle ${middle.toFixed(1)}`);
    check(faceBrightness(rest, 2) > 20, 'the other buttons are not drawn');
    // The game plays on.
    await clickUntil(Game, 900, 275, 'the level to change after a click on "new"', async () =>
        (await Game.grab()).diff(rest, 20, 130, 700, 570) > 5);
    console.log(`PASS: the damaged "new" button drew the default texture with the log lines "${line}" and "${reason}", and "new" still started the game`);
}

// ---- gamepad ---------------------------------------------------------------------------------

// A standard-layout gamepad in place of the browser's own list; the test sets its buttons.
const ScriptedPad = `
    (function () {
        const pad = {id: 'Scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                     axes: [0, 0, 0, 0], buttons: []};
        for (let i = 0; i < 17; ++i) pad.buttons.push({pressed: false, touched: false, value: 0});
        window.orvexTestPad = {
            set: function (button, down) {
                pad.buttons[button] = {pressed: down, touched: down, value: down ? 1 : 0};
                pad.timestamp = performance.now();
            },
        };
        navigator.getGamepads = function () { return [pad, null, null, null]; };
    })();`;
const PadA = 0, PadDown = 13, PadUp = 12;

async function gamepad(Game) {
    const rest = await menuAtRest(Game);
    const plain = [0, 1, 2, 3, 4, 5].map((n) => (n ? faceBrightness(rest, n) : 0));
    const litAlone = async (N) => {
        const now = await Game.grab();
        for (let n = 1; n <= 5; ++n) {
            const b = faceBrightness(now, n);
            if (n === N ? b <= plain[n] + 15 : b >= plain[n] + 5) return false;
        }
        return true;
    };
    // A press lasts until the game has shown what it did.
    const press = async (Button, What, Done) => {
        await Game.browser.evaluate(`orvexTestPad.set(${Button}, true)`);
        try {
            await waitFor(What, 60, Done);
        } finally {
            await Game.browser.evaluate(`orvexTestPad.set(${Button}, false)`);
        }
    };
    await press(PadDown, 'the d-pad\'s first press to light "new" alone', () => litAlone(1));
    await Game.settle('pad-new', ...MenuBox);
    await press(PadDown, 'down to move the highlight to "load"', () => litAlone(2));
    await Game.settle('pad-load', ...MenuBox);
    await press(PadUp, 'up to move the highlight back to "new"', () => litAlone(1));
    await Game.settle('pad-back', ...MenuBox);
    await press(PadA, 'A on "new" to start the game', async () => (await Game.grab()).diff(rest, 20, 130, 700, 570) > 5);
    await Game.settle('pad-play', ...Scene);
    console.log('PASS: the scripted gamepad moved the highlight over the menu (new, load, new) and A started the game');
}

// ---- sound -----------------------------------------------------------------------------------

async function sound(Game) {
    await menuAtRest(Game);
    const before = await Game.browser.evaluate('Module.orvexAudioPeak()');
    // The press on "load" is the page's first click, which lets it start its sound, and the menu's
    // click sound plays at the press.
    let peak = 0;
    await clickUntil(Game, 900, 325, 'the click sound in the mixer\'s output', async () => {
        peak = Math.max(peak, await Game.browser.evaluate('Module.orvexAudioPeak()'));
        return peak > 1000;
    });
    console.log(`PASS: the mixer's output reached a peak of ${peak} of 32768 at a press on the menu (${before} before it)`);
}

// ---- page ------------------------------------------------------------------------------------

// The page around the game, in a window of another shape: the bar fills while the program and its
// Data come, the game waits for the click, the canvas is as large as the window allows at 4:3, and
// the full-screen button puts the page's stage on the whole screen.
async function page(Game) {
    await Game.browser.send('Emulation.setDeviceMetricsOverride', {width: 800, height: 500, deviceScaleFactor: 1, mobile: false});
    await Game.load('');
    await waitFor('the page to finish loading', 120, async () => (await Game.state()) === 'ready');
    const bar = await Game.browser.evaluate('document.getElementById("fill").style.width');
    check(bar === '100%', `the loading bar stands at ${bar} once everything has come`);
    check(!(await Game.browser.evaluate('!!document.querySelector("script[src=\'vexmire.js\']")')), 'the game started before the click');
    const button = await Game.browser.evaluate('(() => { const b = document.getElementById("play").getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; })()');
    await Game.click(button[0], button[1]);
    await Game.started();
    const size = await waitFor('the canvas to fit the window', 30, () => Game.browser.evaluate(
        '(() => { const c = document.getElementById("canvas").getBoundingClientRect(); return c.width === 666 && c.height === 500 ? [c.x, c.y, c.width, c.height] : null; })()'));
    const full = await Game.browser.evaluate('(() => { const b = document.getElementById("fullscreen").getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; })()');
    await Game.click(full[0], full[1]);
    await waitFor('the stage to go full screen', 30, () => Game.browser.evaluate('document.fullscreenElement === document.getElementById("stage")'));
    console.log(`PASS: the bar filled, the game waited for the click, the canvas fitted an 800 x 500 window at ${size[2]} x ${size[3]} (x ${size[0]}), and the button went full screen`);
}

// ---- screenshot ------------------------------------------------------------------------------

// The BMP file's pixels as a Picture (its rows from the bottom up, BGR, each padded to 4 bytes), or
// the reason it is not a 24-bit BMP of the canvas's size.
function readBmp(Bytes) {
    if (Bytes.length < 54 || Bytes.toString('ascii', 0, 2) !== 'BM') return 'no BMP header';
    const offset = Bytes.readUInt32LE(10), width = Bytes.readInt32LE(18), height = Bytes.readInt32LE(22);
    const bits = Bytes.readUInt16LE(28), stride = (width * 3 + 3) & ~3;
    if (width !== Width || height !== Height || bits !== 24) return `a ${width} x ${height} picture of ${bits} bits`;
    if (Bytes.readUInt32LE(2) !== Bytes.length || Bytes.length < offset + stride * height)
        return `${Bytes.length} bytes, its header says ${Bytes.readUInt32LE(2)}, its pixels need ${offset + stride * height}`;
    const rgba = new Uint8Array(4 * Width * Height);
    for (let y = 0; y < Height; ++y)
        for (let x = 0; x < Width; ++x) {
            const from = offset + (Height - 1 - y) * stride + 3 * x, to = 4 * (y * Width + x);
            rgba[to] = Bytes[from + 2];
            rgba[to + 1] = Bytes[from + 1];
            rgba[to + 2] = Bytes[from];
            rgba[to + 3] = 255;
        }
    return new Picture(rgba);
}

// The screenshot key saves the canvas as a BMP file, which the browser downloads under the name the
// game gave it.
async function screenshot(Game) {
    const folder = fs.mkdtempSync(path.join(require('os').tmpdir(), 'orvex-downloads-'));
    try {
        await Game.browser.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder}, true);
        const rest = await menuAtRest(Game);
        const file = path.join(folder, 'screenshot0001.bmp');
        // Held until the file is there: the game takes the picture at the press, the browser then
        // writes it under a name of its own and renames it when it is whole.
        await holdKeyUntil(Game, 'KeyF', 'the screenshot to be downloaded', () => fs.existsSync(file));
        const shot = readBmp(fs.readFileSync(file));
        check(shot instanceof Picture, `the downloaded screenshot is not a BMP of the canvas: ${shot}`);
        const off = shot.diff(rest, ...Scene);
        check(off < 2, `the screenshot differs from the canvas by ${off.toFixed(2)} steps on average`);
        check(fs.readdirSync(folder).length === 1, `the downloads are ${fs.readdirSync(folder).join(', ')}`);
        console.log(`PASS: the screenshot key downloaded screenshot0001.bmp, a ${Width} x ${Height} BMP within ${off.toFixed(2)} steps of the canvas`);
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
}

// ---- own -------------------------------------------------------------------------------------

// The first fenced block of LANGUAGE in a file of docs/.
function docsBlock(File, Language) {
    const text = fs.readFileSync(path.join(Source, 'docs', File), 'utf8');
    const found = new RegExp('```' + Language + '\n([\\s\\S]*?)```').exec(text);
    if (!found) throw new Failure(`docs/${File} has no ${Language} block`);
    return found[1];
}

function run(Command, Args, Options) {
    const result = require('child_process').spawnSync(Command, Args, {encoding: 'utf8', ...Options});
    check(result.status === 0, `${Command} ${Args.join(' ')} failed (${result.status}):\n${(result.stdout || '') + (result.stderr || '')}`.slice(-4000));
}

// A game developer's own game as docs/web.md builds it: the engine of the web build installed into
// a prefix of its own, the walkthrough's main.cpp with web.md's CMakeLists.txt configured with
// emcmake and find_package(Orvex), and the page orvex_web_page puts beside it. Its picture: the
// quad with the default texture (there is no logo.png on the web's working folder) and the line of
// text on black; its log in the page's console; Escape ends it and the page says so.
async function ownGame(Build, Scratch) {
    const prefix = path.join(Scratch, 'prefix'), game = path.join(Scratch, 'mygame');
    const cmake = process.env.CMAKE || 'cmake';
    run(cmake, ['--install', Build, '--prefix', prefix, '--component', 'dev']);
    fs.mkdirSync(path.join(game, 'Data'), {recursive: true});
    fs.writeFileSync(path.join(game, 'Data', 'credits.txt'), 'My first Orvex game\n');
    fs.writeFileSync(path.join(game, 'main.cpp'), docsBlock('writing-a-game.md', 'cpp'));
    fs.writeFileSync(path.join(game, 'CMakeLists.txt'), docsBlock('web.md', 'cmake'));
    const env = {...process.env, NODE_PATH: '/usr/share/nodejs'};
    run('emcmake', [cmake, '-B', 'build', '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', `-DCMAKE_FIND_ROOT_PATH=${prefix}`], {cwd: game, env});
    run(cmake, ['--build', 'build'], {cwd: game, env});
    return path.join(game, 'build');
}

async function own(Game) {
    await Game.started();
    const X = 272, Y = 172, Side = 256;
    const shown = await Game.settle('own', 0, 60, 800, 540);
    // The default texture: a white frame and both diagonals on black.
    const frame = shown.brightness(X + 20, Y + 1, Side - 40, 2), between = shown.brightness(X + 108, Y + 30, 40, 20);
    const cross = shown.brightness(X + Side / 2 - 3, Y + Side / 2 - 3, 6, 6);
    check(frame > 150 && cross > 60 && between < 30,
          `the quad is not the default texture: its frame ${frame.toFixed(1)}, its middle ${cross.toFixed(1)}, between the diagonals ${between.toFixed(1)}`);
    const text = await Game.grab(0, 0, 800, 60);
    const lit = text.brightness(20, 18, 360, 22), beside = text.brightness(600, 150, 150, 20);
    check(lit > 8 && shown.brightness(600, 150, 150, 20) < 2, `the line of text is not drawn (${lit.toFixed(1)}) on black (${beside.toFixed(1)})`);
    check(Game.browser.console.includes('"Orvex 4.0.0" log start') ||
          Game.browser.console.some((line) => line.endsWith('"Orvex 4.0.0" log start')), 'the log\'s first line is not in the console');
    const missing = Game.browser.console.find((line) => line.includes('Texture : Error Loading "logo.png"'));
    check(missing, 'the failed load of logo.png is not in the console');
    await holdKeyUntil(Game, 'Escape', 'the game to end after Escape', async () => (await Game.state()) === 'ended');
    check(Game.browser.errors.length === 0, `the page had uncaught errors: ${Game.browser.errors.join('; ')}`);
    console.log(`PASS: the game of docs/web.md built against the installed engine drew the default texture (frame ${frame.toFixed(1)}, between the diagonals ${between.toFixed(1)}) and its text, logged "${missing}" to the console and ended on Escape`);
}

// ---- nowebgl ---------------------------------------------------------------------------------

async function nowebgl(Game) {
    await waitFor('the page to say that WebGL is missing', 30, async () => (await Game.state()) === 'nowebgl');
    const text = await Game.browser.evaluate('document.getElementById("status").textContent');
    check(/WebGL/.test(text), `the message does not name WebGL: ${text}`);
    check(!(await Game.browser.evaluate('!!document.querySelector("script[src=\'vexmire.js\']")')), 'the game was loaded all the same');
    console.log(`PASS: without WebGL the page says: ${text.split('\n')[0]}`);
}

const Cases = {frame, menu, play, reload, damaged, gamepad, sound, page, screenshot, own, nowebgl};

async function main() {
    const name = process.argv[2];
    const keep = process.argv[3] ? path.join(process.argv[3], name) : null;
    if (!Cases[name]) {
        console.error(`usage: web_test.js ${Object.keys(Cases).join('|')} [PICTURES]`);
        return 2;
    }
    const build = process.env.ORVEX_WEB_BUILD || path.join(Source, 'build-web');
    if (!fs.existsSync(path.join(build, 'vexmire.wasm'))) {
        console.log(`SKIP: no web build in ${build} (scripts/build.sh web)`);
        return 77;
    }
    const options = {build, keep};
    let desktop = null;
    if (name === 'frame') {
        try {
            desktop = desktopMenu();
        } catch (error) {
            console.log(`FAIL: ${error.message}`);
            return 1;
        }
        if (!desktop) {
            console.log('SKIP: no picture of the menu from the desktop gles2 build (its GL tests write it to build-gles2/frames)');
            return 77;
        }
    }
    if (name === 'nowebgl') options.webgl = false;
    if (name === 'damaged') {
        // The header's magic bytes go: the engine's own check refuses the file before the browser sees it.
        options.replaced = {'/vexmire.data': damagedPackage(build, '/Data/Button/new.bmp', (file) => file.fill(0x5a, 0, 16))};
    }
    if (name === 'page') options.query = null;
    let game, scratch = null;
    try {
        if (name === 'own') {
            if (require('child_process').spawnSync('emcmake', ['true']).status !== 0) {
                console.log('SKIP: no emcmake (Emscripten) to build a game of one\'s own with');
                return 77;
            }
            scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'orvex-own-'));
            options.roots = [await ownGame(build, scratch)];
            options.page = 'game.html';
        }
        game = await GameSession.open(options);
        if (name === 'gamepad') {
            await game.browser.send('Page.addScriptToEvaluateOnNewDocument', {source: ScriptedPad});
            await game.load('?autostart');
        }
        await Cases[name](game, desktop);
        return 0;
    } catch (error) {
        console.log(`FAIL: ${error instanceof Failure ? error.message : error.stack}`);
        if (game) {
            try {
                const picture = await game.grab();
                game.save('at-failure', picture);
            } catch (e) {
            }
            const lines = game.browser.console.slice(-15);
            if (lines.length) console.log('the page\'s last console lines:\n  ' + lines.join('\n  '));
            if (game.browser.errors.length) console.log('uncaught in the page:\n  ' + game.browser.errors.join('\n  '));
        }
        return 1;
    } finally {
        if (game) await game.close();
        if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
    }
}

main().then((code) => process.exit(code));
