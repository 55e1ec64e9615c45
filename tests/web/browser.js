// Headless Chromium driven over the DevTools protocol with node's own WebSocket (node 20 with
// --experimental-websocket, nothing installed): the browser is started with a remote-debugging
// port of its own choosing and a throwaway profile, one page is opened and attached, and the
// tests talk to it through send() and the helpers below. Every wait is for a condition, with a
// deadline that only decides when to give up.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The browser's program: CHROMIUM if set, else the first of the usual names on PATH.
function chromiumProgram() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        for (const folder of (process.env.PATH || '').split(':')) {
            const candidate = path.join(folder, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch (e) {
            }
        }
    }
    return null;
}

class Deadline extends Error {}

// Calls Check (which may be async) until it gives a true value, and returns that value; after
// Seconds, fails with What and the last value seen. Between calls it waits for the browser's
// next event or for Poll milliseconds, whichever comes first, so a fast machine passes sooner
// and a slow one later, with the same verdict.
async function waitFor(What, Seconds, Check, Poll = 50) {
    const until = Date.now() + Seconds * 1000;
    let last;
    for (;;) {
        last = await Check();
        if (last) return last;
        if (Date.now() > until) throw new Deadline(`${What}: not within ${Seconds} s (last seen: ${JSON.stringify(last)})`);
        await new Promise((resolve) => setTimeout(resolve, Poll));
    }
}

class Browser {
    // Starts Chromium; Options.flags are added to its command line, Options.webgl false leaves
    // WebGL out.
    static async launch(Options = {}) {
        const program = chromiumProgram();
        if (!program) throw new Error('no Chromium found (set CHROMIUM or install the chromium package)');
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'orvex-web-'));
        const flags = [
            '--headless=new', '--remote-debugging-port=0', `--user-data-dir=${profile}`,
            // WebGL without a GPU: SwiftShader, the CPU's renderer.
            '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
            '--no-first-run', '--no-default-browser-check', '--disable-extensions',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            // A page in the background still draws its frames.
            '--disable-background-timer-throttling',
            '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
            '--window-size=1024,768', '--mute-audio',
            ...(Options.webgl === false ? ['--disable-webgl', '--disable-3d-apis'] : []),
            ...(Options.flags || []),
            'about:blank',
        ];
        // Chromium in a container runs without its sandbox when it is root.
        if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');
        // A process group of its own: its helper processes end with it.
        const child = spawn(program, flags, {stdio: ['ignore', 'ignore', 'pipe'], detached: true});
        let stderr = '';
        const address = await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`Chromium gave no DevTools address within 60 s:\n${stderr}`)), 60000);
            child.stderr.on('data', (chunk) => {
                stderr += chunk;
                const found = /DevTools listening on (ws:\/\/\S+)/.exec(stderr);
                if (found) {
                    clearTimeout(timer);
                    resolve(found[1]);
                }
            });
            child.once('exit', (code) => {
                clearTimeout(timer);
                reject(new Error(`Chromium ended (${code}) before it listened:\n${stderr}`));
            });
        });
        const browser = new Browser(child, profile);
        await browser.connect(address);
        return browser;
    }

    constructor(Child, Profile) {
        this.child = Child;
        this.profile = Profile;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        this.console = []; // the page's console lines, in order
        this.errors = [];  // exceptions the page did not catch
    }

    connect(Address) {
        return new Promise((resolve, reject) => {
            this.socket = new WebSocket(Address);
            this.socket.onopen = () => resolve();
            this.socket.onerror = (event) => reject(new Error(`DevTools connection failed: ${event.message || event.type}`));
            this.socket.onmessage = (event) => this.receive(JSON.parse(event.data));
        });
    }

    receive(Message) {
        if (Message.id !== undefined) {
            const waiting = this.pending.get(Message.id);
            if (!waiting) return;
            this.pending.delete(Message.id);
            if (Message.error) waiting.reject(new Error(`${waiting.method}: ${Message.error.message}`));
            else waiting.resolve(Message.result);
            return;
        }
        if (Message.method === 'Runtime.consoleAPICalled') {
            this.console.push(Message.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' '));
        } else if (Message.method === 'Runtime.exceptionThrown') {
            const details = Message.params.exceptionDetails;
            this.errors.push((details.exception && details.exception.description) || details.text);
        }
        for (const listener of this.listeners) listener(Message);
    }

    // One DevTools command; to the page's session unless Browser is true.
    send(Method, Params = {}, Browser = false) {
        const id = this.nextId++;
        const message = {id, method: Method, params: Params};
        if (!Browser && this.session) message.sessionId = this.session;
        return new Promise((resolve, reject) => {
            // An answer that never comes (a lost message, a page that hangs) fails the command.
            const timer = setTimeout(() => {
                this.pending.delete(id);
                reject(new Error(`${Method}: no answer from the browser within 120 s`));
            }, 120000);
            this.pending.set(id, {
                resolve: (value) => { clearTimeout(timer); resolve(value); },
                reject: (error) => { clearTimeout(timer); reject(error); },
                method: Method,
            });
            this.socket.send(JSON.stringify(message));
        });
    }

    // Opens the one page the tests drive, at 1024 x 768 CSS pixels.
    async openPage() {
        const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'}, true);
        const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true}, true);
        this.session = sessionId;
        await this.send('Page.enable');
        await this.send('Runtime.enable');
        await this.send('Emulation.setDeviceMetricsOverride', {width: 1024, height: 768, deviceScaleFactor: 1, mobile: false});
        // What the game writes to the console stays in this.console; a test reads it, not the terminal.
    }

    async navigate(Url) {
        const loaded = new Promise((resolve) => {
            const listener = (message) => {
                if (message.method === 'Page.loadEventFired') {
                    this.listeners.splice(this.listeners.indexOf(listener), 1);
                    resolve();
                }
            };
            this.listeners.push(listener);
        });
        const result = await this.send('Page.navigate', {url: Url});
        if (result.errorText) throw new Error(`${Url}: ${result.errorText}`);
        await loaded;
    }

    async reload() {
        const loaded = new Promise((resolve) => {
            const listener = (message) => {
                if (message.method === 'Page.loadEventFired') {
                    this.listeners.splice(this.listeners.indexOf(listener), 1);
                    resolve();
                }
            };
            this.listeners.push(listener);
        });
        await this.send('Page.reload', {ignoreCache: true});
        await loaded;
    }

    // The value of Expression in the page (awaited when it is a promise).
    async evaluate(Expression) {
        const {result, exceptionDetails} = await this.send('Runtime.evaluate', {
            expression: Expression, returnByValue: true, awaitPromise: true,
        });
        if (exceptionDetails) {
            throw new Error(`${Expression.slice(0, 80)}: ${(exceptionDetails.exception && exceptionDetails.exception.description) || exceptionDetails.text}`);
        }
        return result.value;
    }

    // ---- Input, as the browser's own events at page coordinates ----

    async mouseMove(X, Y) {
        await this.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: X, y: Y, button: 'none'});
    }
    async mouseDown(X, Y) {
        await this.send('Input.dispatchMouseEvent', {type: 'mousePressed', x: X, y: Y, button: 'left', buttons: 1, clickCount: 1});
    }
    async mouseUp(X, Y) {
        await this.send('Input.dispatchMouseEvent', {type: 'mouseReleased', x: X, y: Y, button: 'left', buttons: 0, clickCount: 1});
    }

    // A key by its KeyboardEvent.code ("ArrowRight", "Escape", "KeyF").
    async keyDown(Code) {
        await this.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', ...Keys[Code]});
    }
    async keyUp(Code) {
        await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...Keys[Code]});
    }

    async close() {
        try {
            await Promise.race([this.send('Browser.close', {}, true), new Promise((r) => setTimeout(r, 5000))]);
        } catch (e) {
        }
        if (this.child.exitCode === null) this.child.kill('SIGKILL');
        await new Promise((resolve) => (this.child.exitCode !== null || this.child.signalCode !== null ? resolve() : this.child.once('exit', resolve)));
        try {
            process.kill(-this.child.pid, 'SIGKILL');
        } catch (e) {
            // The group had ended already.
        }
        try {
            fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
        } catch (e) {
            console.log(`browser.js: could not remove the profile ${this.profile}: ${e.message}`);
        }
    }
}

const Keys = {
    ArrowLeft: {code: 'ArrowLeft', key: 'ArrowLeft', windowsVirtualKeyCode: 37},
    ArrowUp: {code: 'ArrowUp', key: 'ArrowUp', windowsVirtualKeyCode: 38},
    ArrowRight: {code: 'ArrowRight', key: 'ArrowRight', windowsVirtualKeyCode: 39},
    ArrowDown: {code: 'ArrowDown', key: 'ArrowDown', windowsVirtualKeyCode: 40},
    Escape: {code: 'Escape', key: 'Escape', windowsVirtualKeyCode: 27},
    Enter: {code: 'Enter', key: 'Enter', windowsVirtualKeyCode: 13},
    KeyF: {code: 'KeyF', key: 'f', windowsVirtualKeyCode: 70},
    KeyQ: {code: 'KeyQ', key: 'q', windowsVirtualKeyCode: 81},
};

module.exports = {Browser, waitFor, Deadline, chromiumProgram};
