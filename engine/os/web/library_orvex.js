// The page's side of the web platform, linked with --js-library: what C++ cannot reach from
// WebAssembly. The user's home folder lives in IndexedDB (loaded before main runs, written back
// after every file written there and when the page is hidden); each line of the log goes to the
// console; the frame wait, dialogs, picture decoding, the glyph atlas, Web Audio and the music's
// <audio> element. The program draws on the page's element with the id "canvas". The page may
// set, before the module loads:
//   Module.noDialogs       true: message boxes go to the console only, answered with their default
//   Module.orvexLogName    the log's file name (default "XLOG.txt")
// and it may call, once the module runs:
//   Module.orvexDownloadLog()   offers the log as a download
//   Module.orvexFlushed()       a promise, resolved once every file written so far is in IndexedDB
//   Module.orvexAudioPeak()     the loudest sample mixed since the last call (0..32768)
//   Module.orvexPointerLock()   asks the browser to lock the pointer to the canvas

var LibraryOrvex = {
    $Orvex__deps: ['$FS', '$IDBFS', '$callUserCallback'],
    $Orvex__postset: 'Orvex.Setup();',
    $Orvex: {
        Home: '/home/web_user',
        Events: [],       // page events for the platform: [kind, value]; 1 music end, 2 shown/hidden
        FrameWake: null,  // resumes the main loop waiting for the next frame
        Gone: false,      // the page went away or the program ended: nothing runs it again
        Syncing: false,
        SyncAgain: false,
        Flushed: [],      // resolvers waiting for the home folder to be written back
        LogPath: null,
        LogPartial: '',
        Peak: 0,
        Audio: null,
        Music: null,
        GestureSeen: false,

        Setup: function() {
            addOnPreRun(Orvex.MountHome);
            Module['orvexDownloadLog'] = function() {
                if (Orvex.LogPath) Orvex.Download(Orvex.LogPath);
            };
            Module['orvexFlushed'] = function() {
                return new Promise(function(resolve) {
                    if (!Orvex.Syncing) resolve();
                    else Orvex.Flushed.push(resolve);
                });
            };
            Module['orvexAudioPeak'] = function() {
                var peak = Orvex.Peak;
                Orvex.Peak = 0;
                return peak;
            };
            Module['orvexPointerLock'] = function() {
                var canvas = document.getElementById('canvas');
                if (canvas && canvas.requestPointerLock) canvas.requestPointerLock();
            };
            if (typeof document == 'undefined') return;
            // Browsers start sound only after the user's first click or key.
            var gesture = function() {
                Orvex.GestureSeen = true;
                if (Orvex.Audio && Orvex.Audio.context.state != 'running') Orvex.ResumeAudio(Orvex.Audio.context);
                if (Orvex.Music && Orvex.Music.wanted && Orvex.Music.element.paused) Orvex.MusicStart();
            };
            ['pointerdown', 'keydown', 'touchstart'].forEach(function(type) {
                window.addEventListener(type, gesture, true);
            });
            document.addEventListener('visibilitychange', function() {
                Orvex.Events.push([2, document.hidden ? 0 : 1]);
                if (document.hidden) Orvex.Sync();
                // A hidden page draws no frames: the loop goes on by the clock instead.
                Orvex.WakeFrame();
            });
            window.addEventListener('pagehide', function() {
                if (Orvex.Gone) return;
                Orvex.Gone = true;
                try {
                    _orvex_web_page_gone();
                } catch (e) {
                    // exit() ends the program by throwing; what it wrote is flushed below.
                }
                Orvex.Sync();
            });
            window.addEventListener('pageshow', function(event) {
                // Back from the page cache after the program ended: start it anew.
                if (event.persisted && Orvex.Gone) location.reload();
            });
        },

        MountHome: function() {
            FS.mkdirTree(Orvex.Home);
            FS.mount(IDBFS, {}, Orvex.Home);
            addRunDependency('orvex-home');
            FS.syncfs(true, function(error) {
                if (error) console.warn('Orvex: the saved files could not be read back from IndexedDB: ' + error);
                Orvex.HookFiles();
                removeRunDependency('orvex-home');
            });
        },

        InHome: function(path) {
            return typeof path == 'string' && (path == Orvex.Home || path.indexOf(Orvex.Home + '/') == 0);
        },

        // Writes the home folder back to IndexedDB; a write asked for during one runs after it.
        Sync: function() {
            if (Orvex.Syncing) {
                Orvex.SyncAgain = true;
                return;
            }
            Orvex.Syncing = true;
            FS.syncfs(false, function(error) {
                if (error) console.warn('Orvex: the saved files could not be written to IndexedDB: ' + error);
                Orvex.Syncing = false;
                if (Orvex.SyncAgain) {
                    Orvex.SyncAgain = false;
                    Orvex.Sync();
                    return;
                }
                var waiting = Orvex.Flushed;
                Orvex.Flushed = [];
                waiting.forEach(function(resolve) { resolve(); });
            });
        },

        LogName: function() {
            return Module['orvexLogName'] || 'XLOG.txt';
        },

        // The log, or one of its copies ("XLOG-2.txt"), by its file name.
        IsLog: function(path) {
            if (typeof path != 'string') return false;
            var name = path.substring(path.lastIndexOf('/') + 1);
            var log = Orvex.LogName();
            var dot = log.lastIndexOf('.');
            var stem = dot < 0 ? log : log.substring(0, dot), ext = dot < 0 ? '' : log.substring(dot);
            return name == log || (name.indexOf(stem + '-') == 0 && name.substring(name.length - ext.length) == ext &&
                                   /^[0-9]+$/.test(name.substring(stem.length + 1, name.length - ext.length)));
        },

        // Every file operation that changes the home folder writes it back; every log line is
        // also a console line; a picture the program writes outside it (a screenshot) is offered
        // as a download.
        HookFiles: function() {
            var write = FS.write, close = FS.close, rename = FS.rename, unlink = FS.unlink;
            FS.write = function(stream, buffer, offset, length, position, canOwn) {
                var written = write.apply(this, arguments);
                stream.orvexWritten = true;
                if (Orvex.IsLog(stream.path) && written > 0) {
                    Orvex.LogPath = stream.path;
                    // The engine's texts are in code page 1251.
                    if (!Orvex.LogDecoder) Orvex.LogDecoder = new TextDecoder('windows-1251');
                    Orvex.LogPartial += Orvex.LogDecoder.decode(buffer.subarray(offset, offset + written));
                    var end;
                    while ((end = Orvex.LogPartial.indexOf('\n')) >= 0) {
                        console.log(Orvex.LogPartial.substring(0, end).replace(/\r$/, ''));
                        Orvex.LogPartial = Orvex.LogPartial.substring(end + 1);
                    }
                }
                return written;
            };
            FS.close = function(stream) {
                var result = close.apply(this, arguments);
                if (stream.orvexWritten) {
                    if (Orvex.InHome(stream.path)) Orvex.Sync();
                    else if (Orvex.IsPicture(stream.path)) Orvex.Download(stream.path);
                }
                return result;
            };
            // The engine writes a picture under a name of its own and then renames it: the name
            // it ends with is the one offered.
            FS.rename = function(from, to) {
                var result = rename.apply(this, arguments);
                if (Orvex.InHome(from) || Orvex.InHome(to)) Orvex.Sync();
                else if (Orvex.IsPicture(to)) Orvex.Download(to);
                return result;
            };
            FS.unlink = function(path) {
                var result = unlink.apply(this, arguments);
                if (Orvex.InHome(path)) Orvex.Sync();
                return result;
            };
        },

        // A screenshot's name: what the engine's ScreenShot writes.
        IsPicture: function(path) {
            return typeof path == 'string' && /\.(bmp|tga)$/i.test(path);
        },

        Download: function(path) {
            if (typeof document == 'undefined') return;
            var bytes;
            try {
                bytes = FS.readFile(path);
            } catch (e) {
                return;
            }
            var url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
            var link = document.createElement('a');
            link.href = url;
            link.download = path.substring(path.lastIndexOf('/') + 1);
            document.body.appendChild(link);
            link.click();
            link.remove();
            setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
        },

        // A resume still pending when the program closes its sound is refused: that is no fault.
        ResumeAudio: function(context) {
            var resumed = context.resume();
            if (resumed && resumed.catch) resumed.catch(function() {});
        },

        WakeFrame: function() {
            var wake = Orvex.FrameWake;
            Orvex.FrameWake = null;
            if (wake) Orvex.Resume(wake);
        },

        // Resumes the program waiting in Wake; the end of the runtime it may reach (the exit that
        // ends the program throws) is taken there rather than left to the page as an error.
        Resume: function(wake, value) {
            callUserCallback(function() { wake(value); });
        },

        MusicStart: function() {
            var music = Orvex.Music;
            var played = music.element.play();
            // Refused before the user's first gesture: the gesture starts it.
            if (played && played.catch) played.catch(function() {});
        },
    },

    // ---- Main loop ----

    // Resolves at the browser's next animation frame (Interval > 0) or as soon as the page's
    // other tasks have run; a hidden page, which draws no frames, goes on by a timer.
    orvex_web_next_frame__deps: ['$Orvex'],
    orvex_web_next_frame: function(interval) {
        return Asyncify.handleSleep(function(wakeUp) {
            if (Orvex.Gone) return;
            Orvex.FrameWake = wakeUp;
            if (document.hidden) setTimeout(Orvex.WakeFrame, 100);
            else if (interval > 0) requestAnimationFrame(Orvex.WakeFrame);
            else setTimeout(Orvex.WakeFrame, 0);
        });
    },

    orvex_web_sleep__deps: ['$Orvex'],
    orvex_web_sleep: function(ms) {
        return Asyncify.handleSleep(function(wakeUp) {
            if (!Orvex.Gone) setTimeout(function() { Orvex.Resume(wakeUp); }, ms);
        });
    },

    // The next page event: its kind (0: none), its value in *Value.
    orvex_web_take_event__deps: ['$Orvex'],
    orvex_web_take_event: function(value) {
        var event = Orvex.Events.shift();
        if (!event) return 0;
        HEAP32[value >> 2] = event[1];
        return event[0];
    },

    // The program has shut down: the page's events no longer reach it, and what it wrote last goes
    // to IndexedDB. Its runtime is ended once main has returned, from the page's event loop: main
    // may be resumed by any of the runtime's waits (a file's sync among them), and the exit that
    // ends it throws, which inside one would reach the page as an error.
    orvex_web_program_ended__deps: ['$Orvex', 'emscripten_force_exit'],
    orvex_web_program_ended: function(code) {
        Orvex.Gone = true;
        Orvex.FrameWake = null;
        Orvex.Sync();
        setTimeout(function() {
            callUserCallback(function() { _emscripten_force_exit(code); });
        }, 0);
    },

    orvex_web_set_title: function(text) {
        if (typeof document != 'undefined') document.title = UTF8ToString(text);
    },

    // The canvas's place on the page: a point in the page's pixels as canvas pixels. False when
    // it lies outside the canvas.
    orvex_web_canvas_point: function(clientX, clientY, x, y) {
        var canvas = document.getElementById('canvas');
        if (!canvas) return 0;
        var box = canvas.getBoundingClientRect();
        var px = box.width > 0 ? (clientX - box.left) * canvas.width / box.width : 0;
        var py = box.height > 0 ? (clientY - box.top) * canvas.height / box.height : 0;
        HEAP32[x >> 2] = Math.floor(px);
        HEAP32[y >> 2] = Math.floor(py);
        return px >= 0 && py >= 0 && px < canvas.width && py < canvas.height ? 1 : 0;
    },

    orvex_web_pointer_locked: function() {
        var canvas = document.getElementById('canvas');
        return canvas && document.pointerLockElement === canvas ? 1 : 0;
    },

    // ---- Message boxes ----

    // Kind: 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Retry/Cancel. Returns true for the first button.
    orvex_web_message_box: function(caption, text, kind, answer) {
        var title = UTF8ToString(caption), body = UTF8ToString(text);
        console.log('[' + title + '] ' + body);
        var quiet = Module['noDialogs'] || (typeof navigator != 'undefined' && navigator.webdriver);
        if (quiet || typeof window == 'undefined') return answer;
        var message = title ? title + '\n\n' + body : body;
        if (kind == 0) {
            window.alert(message);
            return 1;
        }
        return window.confirm(message) ? 1 : 0;
    },

    // ---- Pictures ----

    // Decodes the file at Bytes with the browser's own decoders into Width x Height RGBA pixels at
    // Out. False when the browser cannot, or decodes it to another size.
    orvex_web_decode_picture: function(bytes, size, width, height, out) {
        return Asyncify.handleSleep(function(wakeUp) {
            var blob = new Blob([HEAPU8.slice(bytes, bytes + size)]);
            var options = {premultiplyAlpha: 'none', colorSpaceConversion: 'none'};
            createImageBitmap(blob, options).then(function(bitmap) {
                if (bitmap.width != width || bitmap.height != height) {
                    bitmap.close();
                    Orvex.Resume(wakeUp, 0);
                    return;
                }
                var canvas = typeof OffscreenCanvas != 'undefined' ? new OffscreenCanvas(width, height)
                                                                  : document.createElement('canvas');
                canvas.width = width;
                canvas.height = height;
                var context = canvas.getContext('2d', {willReadFrequently: true});
                context.globalCompositeOperation = 'copy';
                context.drawImage(bitmap, 0, 0);
                bitmap.close();
                var pixels = context.getImageData(0, 0, width, height).data;
                HEAPU8.set(pixels, out);
                Orvex.Resume(wakeUp, 1);
            }, function() { Orvex.Resume(wakeUp, 0); });
        });
    },

    // ---- System fonts ----

    // 256 characters of the face that best matches Face, at Pixels pixels per em, into the
    // 512 by 512 Coverage atlas (32 by 32 cells); Advances and *LineHeight in pixels; the family
    // used into Family (Size bytes). False when no canvas can be had.
    orvex_web_rasterize_font: function(face, pixels, codePoints, coverage, advances, lineHeight, family, size) {
        if (typeof OffscreenCanvas == 'undefined' && typeof document == 'undefined') return 0;
        var name = UTF8ToString(face);
        var generic = /fixed|mono|courier|console|terminal/i.test(name) ? 'monospace' : 'sans-serif';
        var chosen = generic;
        var quoted = '"' + name.replace(/"/g, '') + '"';
        if (name && typeof document != 'undefined' && document.fonts && document.fonts.check('12px ' + quoted))
            chosen = name;
        var canvas = typeof OffscreenCanvas != 'undefined' ? new OffscreenCanvas(512, 512)
                                                          : document.createElement('canvas');
        canvas.width = canvas.height = 512;
        var context = canvas.getContext('2d', {willReadFrequently: true});
        context.font = pixels + 'px ' + (chosen == generic ? generic : quoted + ', ' + generic);
        context.textBaseline = 'alphabetic';
        context.fillStyle = '#fff';
        var metrics = context.measureText('Hg');
        var ascent = Math.round(metrics.fontBoundingBoxAscent !== undefined ? metrics.fontBoundingBoxAscent : pixels * 0.8);
        var descent = Math.round(metrics.fontBoundingBoxDescent !== undefined ? metrics.fontBoundingBoxDescent : pixels * 0.2);
        HEAP32[lineHeight >> 2] = ascent + descent;
        for (var code = 0; code < 256; ++code) {
            var point = HEAPU32[(codePoints >> 2) + code];
            HEAP32[(advances >> 2) + code] = 0;
            if (point == 0 || point > 0x10FFFF) continue;
            var character = String.fromCodePoint(point);
            HEAP32[(advances >> 2) + code] = Math.round(context.measureText(character).width);
            // Each glyph is cut to its cell rather than spilled into a neighbour.
            var x = 32 * (code % 16), y = 32 * Math.floor(code / 16);
            context.save();
            context.beginPath();
            context.rect(x, y, 32, 32);
            context.clip();
            context.fillText(character, x, y + ascent);
            context.restore();
        }
        var image = context.getImageData(0, 0, 512, 512).data;
        for (var i = 0; i < 512 * 512; ++i)
            HEAPU8[coverage + i] = image[4 * i + 3];
        stringToUTF8(chosen, family, size);
        return 1;
    },

    // The ISO 15924 tag of a code point's script, as four bytes (first letter highest), through the
    // browser's Unicode tables.
    orvex_web_script_of__deps: ['$Orvex'],
    orvex_web_script_of: function(point) {
        if (!Orvex.Scripts) {
            Orvex.Scripts = [];
            Orvex.ScriptCache = new Map();
            var names = {
                Zinh: 'Inherited', Zyyy: 'Common', Latn: 'Latin', Grek: 'Greek', Cyrl: 'Cyrillic',
                Armn: 'Armenian', Hebr: 'Hebrew', Arab: 'Arabic', Syrc: 'Syriac', Thaa: 'Thaana',
                Deva: 'Devanagari', Beng: 'Bengali', Guru: 'Gurmukhi', Gujr: 'Gujarati', Orya: 'Oriya',
                Taml: 'Tamil', Telu: 'Telugu', Knda: 'Kannada', Mlym: 'Malayalam', Sinh: 'Sinhala',
                Thai: 'Thai', Laoo: 'Lao', Tibt: 'Tibetan', Mymr: 'Myanmar', Geor: 'Georgian',
                Hang: 'Hangul', Ethi: 'Ethiopic', Khmr: 'Khmer', Mong: 'Mongolian', Hira: 'Hiragana',
                Kana: 'Katakana', Bopo: 'Bopomofo', Hani: 'Han', Nkoo: 'Nko',
            };
            for (var tag in names) {
                try {
                    Orvex.Scripts.push([tag, new RegExp('^\\p{Script=' + names[tag] + '}$', 'u')]);
                } catch (e) {
                }
            }
        }
        var known = Orvex.ScriptCache.get(point);
        if (known !== undefined) return known;
        var character = String.fromCodePoint(point), found = 'Zzzz';
        for (var i = 0; i < Orvex.Scripts.length; ++i)
            if (Orvex.Scripts[i][1].test(character)) {
                found = Orvex.Scripts[i][0];
                break;
            }
        var value = ((found.charCodeAt(0) << 24) | (found.charCodeAt(1) << 16) | (found.charCodeAt(2) << 8) |
                     found.charCodeAt(3)) >>> 0;
        Orvex.ScriptCache.set(point, value);
        return value;
    },

    // ---- Sound ----

    // Web Audio at Rate frames a second: a script processor pulls 1024 frames at a time through the
    // engine's mixer into Buffer (16-bit stereo). Running once the user has clicked or pressed a key.
    orvex_web_audio_open__deps: ['$Orvex'],
    orvex_web_audio_open: function(rate, buffer, frames) {
        var AudioContextClass = typeof window != 'undefined' && (window.AudioContext || window.webkitAudioContext);
        if (!AudioContextClass || Orvex.Audio) return 0;
        var context;
        try {
            context = new AudioContextClass({sampleRate: rate});
        } catch (e) {
            return 0;
        }
        var node = context.createScriptProcessor(frames, 0, 2);
        node.onaudioprocess = function(event) {
            var left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
            var count = left.length;
            if (Orvex.Gone || !_orvex_web_mix(buffer, count)) {
                left.fill(0);
                right.fill(0);
                return;
            }
            var samples = HEAP16.subarray(buffer >> 1, (buffer >> 1) + 2 * count);
            var peak = Orvex.Peak;
            for (var i = 0; i < count; ++i) {
                var l = samples[2 * i], r = samples[2 * i + 1];
                left[i] = l / 32768;
                right[i] = r / 32768;
                peak = Math.max(peak, Math.abs(l), Math.abs(r));
            }
            Orvex.Peak = peak;
        };
        node.connect(context.destination);
        Orvex.Audio = {context: context, node: node};
        if (Orvex.GestureSeen) Orvex.ResumeAudio(context);
        return context.sampleRate;
    },

    orvex_web_audio_close__deps: ['$Orvex'],
    orvex_web_audio_close: function() {
        if (!Orvex.Audio) return;
        Orvex.Audio.node.disconnect();
        Orvex.Audio.node.onaudioprocess = null;
        Orvex.Audio.context.close();
        Orvex.Audio = null;
    },

    // Music: the piece's bytes as an <audio> element's source. Its end is a page event (kind 1);
    // a looping piece starts again from there.
    orvex_web_music_open__deps: ['$Orvex', 'orvex_web_music_close'],
    orvex_web_music_open: function(bytes, size, type) {
        _orvex_web_music_close();
        if (typeof Audio == 'undefined') return 0;
        var url = URL.createObjectURL(new Blob([HEAPU8.slice(bytes, bytes + size)], {type: UTF8ToString(type)}));
        var element = new Audio();
        var music = {element: element, url: url, wanted: false, loop: false, ended: false};
        element.preload = 'auto';
        element.src = url;
        element.addEventListener('ended', function() {
            if (Orvex.Music !== music) return;
            music.ended = !music.loop;
            Orvex.Events.push([1, 0]);
            if (music.loop) {
                element.currentTime = 0;
                Orvex.MusicStart();
            } else {
                music.wanted = false;
            }
        });
        element.addEventListener('error', function() {
            if (Orvex.Music === music) music.failed = true;
        });
        Orvex.Music = music;
        return 1;
    },

    orvex_web_music_play__deps: ['$Orvex'],
    orvex_web_music_play: function(loop) {
        var music = Orvex.Music;
        if (!music || music.failed) return 0;
        music.loop = !!loop;
        music.wanted = true;
        music.ended = false;
        Orvex.MusicStart();
        return 1;
    },

    orvex_web_music_playing__deps: ['$Orvex'],
    orvex_web_music_playing: function() {
        var music = Orvex.Music;
        return music && music.wanted && !music.ended && !music.failed ? 1 : 0;
    },

    orvex_web_music_rewind__deps: ['$Orvex'],
    orvex_web_music_rewind: function() {
        if (Orvex.Music) Orvex.Music.element.currentTime = 0;
    },

    orvex_web_music_close__deps: ['$Orvex'],
    orvex_web_music_close: function() {
        var music = Orvex.Music;
        if (!music) return;
        Orvex.Music = null;
        music.element.pause();
        music.element.removeAttribute('src');
        URL.revokeObjectURL(music.url);
        // A notice of the closed piece still waiting would be taken for the next one's end.
        Orvex.Events = Orvex.Events.filter(function(event) { return event[0] != 1; });
    },
};

autoAddDeps(LibraryOrvex, '$Orvex');
mergeInto(LibraryManager.library, LibraryOrvex);
