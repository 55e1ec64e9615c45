// An Orvex game's page: checks that the browser offers WebGL, downloads the program (NAME.wasm) and
// its packed Data folder (NAME.data) with a loading bar, waits for the player's click (a browser
// starts sound only from one; "?autostart" in the address skips the wait), then runs Emscripten's
// NAME.js with both downloads handed to it, keeps the canvas as large as the window allows at the
// game's proportions, and says when the game has ended or failed. NAME is the data-program
// attribute of the <script> element that loads this file ("game" without one); the game's name in
// the page's messages is the page's title. The page's state is in <body data-state>: loading,
// ready, running, ended, failed or nowebgl.
'use strict';

(function () {
    const canvas = document.getElementById('canvas');
    const stage = document.getElementById('stage');
    const cover = document.getElementById('cover');
    const bar = document.getElementById('bar');
    const fill = document.getElementById('fill');
    const status = document.getElementById('status');
    const play = document.getElementById('play');
    const controls = document.getElementById('controls');
    const autostart = new URLSearchParams(location.search).has('autostart');
    const program = (document.currentScript && document.currentScript.dataset.program) || 'game';
    const gameName = document.title || program;

    function setState(state) {
        document.body.dataset.state = state;
    }

    function say(text, problem) {
        status.textContent = text;
        status.classList.toggle('problem', !!problem);
    }

    function fail(text) {
        setState('failed');
        cover.hidden = false;
        bar.hidden = true;
        play.hidden = true;
        say(text, true);
    }

    // ---- The canvas fills the window, its drawing buffer's proportions kept ----

    function fit() {
        const width = canvas.width || 1024, height = canvas.height || 768;
        const scale = Math.min(stage.clientWidth / width, stage.clientHeight / height);
        canvas.style.width = Math.max(1, Math.floor(width * scale)) + 'px';
        canvas.style.height = Math.max(1, Math.floor(height * scale)) + 'px';
    }
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    // The game sets the drawing buffer's size when it opens its window.
    new MutationObserver(fit).observe(canvas, {attributes: true, attributeFilter: ['width', 'height']});
    fit();

    document.getElementById('fullscreen').addEventListener('click', function () {
        if (document.fullscreenElement) document.exitFullscreen();
        else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
        canvas.focus();
    });
    document.getElementById('log').addEventListener('click', function () {
        if (window.Module && Module.orvexDownloadLog) Module.orvexDownloadLog();
        canvas.focus();
    });

    // ---- WebGL ----

    function webglOffered() {
        try {
            const probe = document.createElement('canvas');
            return !!(window.WebGLRenderingContext && (probe.getContext('webgl') || probe.getContext('experimental-webgl')));
        } catch (e) {
            return false;
        }
    }

    if (!webglOffered()) {
        fail(gameName + ' draws with WebGL, which this browser does not offer or has turned off.\n' +
             'Turn on hardware acceleration (or WebGL) in the browser\'s settings, or try another browser.');
        setState('nowebgl');
        return;
    }

    // ---- Downloads, with one bar for both ----

    const downloads = {};
    function showProgress() {
        let loaded = 0, total = 0, known = true;
        for (const name in downloads) {
            loaded += downloads[name].loaded;
            total += downloads[name].total;
            known = known && downloads[name].total > 0;
        }
        if (known && total > 0) {
            fill.style.width = (100 * loaded / total).toFixed(1) + '%';
            say('Loading… ' + (loaded / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MB');
        } else {
            say('Loading… ' + (loaded / 1048576).toFixed(1) + ' MB');
        }
    }

    async function download(name) {
        const response = await fetch(name, {credentials: 'same-origin'});
        if (!response.ok) throw new Error(name + ': the server answered ' + response.status + ' ' + response.statusText);
        const total = Number(response.headers.get('Content-Length')) || 0;
        const entry = downloads[name] = {loaded: 0, total: total};
        if (!response.body || !response.body.getReader) {
            const whole = await response.arrayBuffer();
            entry.loaded = entry.total = whole.byteLength;
            showProgress();
            return whole;
        }
        const reader = response.body.getReader();
        const parts = [];
        for (;;) {
            const {done, value} = await reader.read();
            if (done) break;
            parts.push(value);
            entry.loaded += value.length;
            showProgress();
        }
        const bytes = new Uint8Array(entry.loaded);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return bytes.buffer;
    }

    // ---- The program ----

    function ended() {
        setState('ended');
        controls.hidden = true;
        cover.hidden = false;
        bar.hidden = true;
        play.hidden = false;
        play.textContent = 'Play again';
        say('The game has ended.');
    }

    function start(wasm, data) {
        setState('running');
        cover.hidden = true;
        controls.hidden = false;
        canvas.focus();
        window.Module = {
            canvas: canvas,
            wasmBinary: wasm,
            // The packed Data folder, already here: the package loader asks for it by name.
            getPreloadedPackage: function (name) {
                return name.endsWith(program + '.data') ? data : null;
            },
            // The engine ends the runtime once it has shut down and closed its log.
            onExit: ended,
            onAbort: function (what) {
                fail('The game stopped: ' + what + '\nThe log (XLOG.txt) may say more: ' +
                     'reload the page to play again.');
                controls.hidden = false;
            },
            print: function (text) { console.log(text); },
            printErr: function (text) { console.warn(text); },
        };
        const script = document.createElement('script');
        script.src = program + '.js';
        script.onerror = function () { fail(script.src + ' could not be loaded from the server.'); };
        document.body.appendChild(script);
    }

    setState('loading');
    Promise.all([download(program + '.wasm'), download(program + '.data')]).then(function ([wasm, data]) {
        if (autostart) {
            start(wasm, data);
            return;
        }
        setState('ready');
        say('');
        bar.hidden = true;
        play.hidden = false;
        play.focus();
        play.addEventListener('click', function () { start(wasm, data); }, {once: true});
    }, function (error) {
        fail('The game could not be downloaded: ' + error.message);
    });

    // After the game has ended, the same button starts it again on a fresh page.
    play.addEventListener('click', function () {
        if (document.body.dataset.state === 'ended') location.reload();
    });
})();
