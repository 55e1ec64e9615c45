#!/usr/bin/env node
// The scripted tour of the game's page: plays Vexmire 3D from the web build in headless Chromium
// without a person, as ./run.sh --web does where there is no screen, and keeps its pictures as PNG
// files in BUILD/tour/: the page waiting for its click, the menu at rest, a lit button, the hero
// after "new" and after walking, the screenshot the game saves itself (F, a BMP file), and the page
// after Escape has ended the game.
//   node --experimental-websocket scripts/web_tour.js [BUILD_FOLDER]
'use strict';

const fs = require('fs');
const path = require('path');
const {GameSession, rowTop, waitFor} = require('../tests/web/game.js');

const build = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build-web'));
const tour = path.join(build, 'tour');

async function main() {
    if (!fs.existsSync(path.join(build, 'vexmire.wasm'))) throw new Error(`${build} has no web build; build first (scripts/build.sh web)`);
    fs.rmSync(tour, {recursive: true, force: true});
    const game = await GameSession.open({build, keep: tour, query: ''});
    try {
        const page = async (name) => {
            const {data} = await game.browser.send('Page.captureScreenshot', {format: 'png'});
            game.kept++;
            const file = path.join(tour, `${String(game.kept).padStart(2, '0')}-${name}.png`);
            fs.writeFileSync(file, Buffer.from(data, 'base64'));
            console.log(`tour: ${path.basename(file)}`);
        };
        // Pictures of the canvas: settle() keeps the one it waited for, keep() any other.
        const told = (name) => console.log(`tour: ${String(game.kept).padStart(2, '0')}-${name}.png`);
        const keep = (name, picture) => {
            game.save(name, picture);
            told(name);
        };
        await waitFor('the page to finish loading', 120, async () => (await game.state()) === 'ready');
        await page('page-ready');
        // The page's own button starts the game, as a player's click would.
        const button = await game.browser.evaluate('(() => { const b = document.getElementById("play").getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; })()');
        await game.click(button[0], button[1]);
        await game.started();
        console.log(`tour: the game runs in the page ${game.address}`);
        const menu = await game.settle('menu', 600, 240, 424, 260);
        told('menu');

        await game.browser.mouseMove(900, 275);
        await waitFor('"new" to light', 60, async () => (await game.grab()).brightness(800, 258, 200, 32) > menu.brightness(800, 258, 200, 32) + 15);
        keep('new-lit', await game.grab());
        await game.browser.mouseDown(900, 275);
        await waitFor('the level after "new"', 60, async () => (await game.grab()).diff(menu, 20, 130, 700, 570) > 5);
        await game.browser.mouseUp(900, 275);
        const fresh = await game.settle('new-game', 0, 120, 1024, 648);
        told('new-game');

        // The rows 20 to 22, where the hero walks from its start on row 21.
        const walk = [20, Math.floor(rowTop(20)), 986, 96];
        await game.browser.keyDown('ArrowRight');
        await waitFor('the hero to walk', 60, async () => (await game.grab()).diff(fresh, ...walk) > 0.5);
        await game.browser.keyUp('ArrowRight');
        await game.settle('walked', ...walk);
        told('walked');

        // F: the game saves its frame as a BMP file in the page's file system; the tour keeps a copy.
        await game.browser.keyDown('KeyF');
        const saved = await waitFor('the game to save a screenshot', 60, async () => {
            const line = (await game.log()).find((l) => l.startsWith('Game    : Screenshot saved to '));
            return line && line.slice('Game    : Screenshot saved to '.length);
        });
        await game.browser.keyUp('KeyF');
        const name = path.basename(saved.replace(/\\/g, '/'));
        const bytes = await game.browser.evaluate(`btoa(Array.from(FS.readFile(${JSON.stringify(saved)})).map((c) => String.fromCharCode(c)).join(''))`);
        game.kept++;
        const kept = `${String(game.kept).padStart(2, '0')}-screenshot-by-the-game.bmp`;
        fs.writeFileSync(path.join(tour, kept), Buffer.from(bytes, 'base64'));
        console.log(`tour: ${kept} (the game's own ${name})`);

        await game.browser.keyDown('Escape');
        await waitFor('the game to end after Escape', 60, async () => (await game.state()) === 'ended');
        await game.browser.keyUp('Escape');
        await page('ended');
        console.log(`tour: the game ended; ${game.kept} pictures of the tour are in ${tour}`);
    } finally {
        await game.close();
    }
}

main().then(() => process.exit(0), (error) => {
    console.error(`tour: ${error.message}`);
    process.exit(1);
});
