#!/usr/bin/env node
// A small static file server for the game's page on 127.0.0.1: each request is looked up in the
// folders given, the first that has the file wins (the page's own folder web/ first, then the web
// build's), with the MIME types a browser needs to compile WebAssembly as it streams in.
//   node scripts/serve.js [--port N] FOLDER...     prints the page's address, serves until killed
// The tests require() it: startServer({roots, port, replaced}) resolves to {server, port}, where
// replaced maps a path ("/vexmire.data") to the bytes to send in place of the file.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const Types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.json': 'application/json',
    '.png': 'image/png',
    '.ico': 'image/x-icon',
    '.txt': 'text/plain; charset=utf-8',
};

// The file a request names inside one of the roots, or null: names that leave a root through ".."
// or a link are not served.
function resolve(roots, urlPath) {
    let name;
    try {
        name = decodeURIComponent(urlPath.split('?')[0]);
    } catch (e) {
        return null;
    }
    if (name.endsWith('/')) name += 'vexmire.html';
    for (const root of roots) {
        const file = path.resolve(root, '.' + path.posix.normalize('/' + name));
        let real;
        try {
            real = fs.realpathSync(file);
        } catch (e) {
            continue;
        }
        const top = fs.realpathSync(root);
        if ((real === top || real.startsWith(top + path.sep)) && fs.statSync(real).isFile()) return real;
    }
    return null;
}

function startServer({roots, port = 0, replaced = {}}) {
    const server = http.createServer((request, response) => {
        const urlPath = request.url.split('?')[0];
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.writeHead(405, {Allow: 'GET, HEAD'});
            response.end();
            return;
        }
        const headers = {'Cache-Control': 'no-store'};
        if (Object.prototype.hasOwnProperty.call(replaced, urlPath)) {
            const body = replaced[urlPath];
            headers['Content-Type'] = Types[path.extname(urlPath)] || 'application/octet-stream';
            headers['Content-Length'] = body.length;
            response.writeHead(200, headers);
            response.end(request.method === 'HEAD' ? undefined : body);
            return;
        }
        const file = resolve(roots, request.url);
        if (!file) {
            response.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'});
            response.end('not found\n');
            return;
        }
        headers['Content-Type'] = Types[path.extname(file)] || 'application/octet-stream';
        headers['Content-Length'] = fs.statSync(file).size;
        response.writeHead(200, headers);
        if (request.method === 'HEAD') response.end();
        else fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolvePromise({server, port: server.address().port}));
    });
}

module.exports = {startServer};

if (require.main === module) {
    const args = process.argv.slice(2);
    let port = 8080;
    const roots = [];
    for (let i = 0; i < args.length; ++i) {
        if (args[i] === '--port') port = Number(args[++i]);
        else roots.push(args[i]);
    }
    if (roots.length === 0 || !Number.isInteger(port)) {
        console.error('usage: node scripts/serve.js [--port N] FOLDER...');
        process.exit(2);
    }
    const told = ({port: bound}) =>
        console.log(`serve.js: the game is at http://127.0.0.1:${bound}/vexmire.html (Ctrl+C ends)`);
    startServer({roots, port}).then(told, (error) => {
        if (error.code !== 'EADDRINUSE' || port === 0) {
            console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${error.message}`);
            process.exit(1);
        }
        // Taken by another program: any free port will do.
        console.log(`serve.js: port ${port} is taken; another is chosen`);
        startServer({roots, port: 0}).then(told, (again) => {
            console.error(`serve.js: cannot listen on 127.0.0.1: ${again.message}`);
            process.exit(1);
        });
    });
}
