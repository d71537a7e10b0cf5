// Times the page in headless Chromium from the file chosen to the result saved (as a
// download, into OUT's folder), for bench/web.sh:
//   node bench/web.mjs <site> <file> <out-folder> [runs]
// Prints the median of the runs in seconds, and, with VELLOMAR_MEMORY=1, the memory
// of all the browser's processes (their proportional set sizes summed) at rest before the first run and
// at its peak during the runs, in MiB. With VELLOMAR_HOSTED=1 the page is served
// on localhost, where it writes its result to disk as it is made, rather than
// opened from disk, where it keeps it in blobs. VELLOMAR_PICKER=1 saves through the
// browser's file-saving interface rather than as a download, as Chromium does, with
// a stand-in for its dialog that writes what it is given to the file in OUT's
// folder (through the test's connection to the browser): a result too large to keep
// is then made again as it is written. VELLOMAR_ENGINE=portable runs the engine
// built without SIMD128. VELLOMAR_FLOOR_BYTES=N times the browser's floor in its
// place (bench/floor: the page's reading and saving of N result bytes, without the
// engine).
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import path from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const [siteGiven, file, outFolder, runsText = '3'] = process.argv.slice(2);
const floorBytes = process.env.VELLOMAR_FLOOR_BYTES;
const site = floorBytes ? fileURLToPath(new URL('floor', import.meta.url)) : siteGiven;
const query = floorBytes ? `?bytes=${floorBytes}` : '';
const browser = await puppeteer.launch({
    executablePath: process.env.VELLOMAR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // Chromium's sandbox will not start as root; a user's runs keep it.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
           '--disable-background-networking'],
});
// The memory of the browser's processes, summed.
function browserMemory() {
    const root = browser.process().pid;
    const table = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=']).toString().trim().split('\n')
                      .map((line) => line.trim().split(/\s+/).map(Number));
    const ours = new Set([root]);
    for (let grew = true; grew;) {
        grew = false;
        for (const [pid, ppid] of table)
            if (ours.has(ppid) && !ours.has(pid)) {
                ours.add(pid);
                grew = true;
            }
    }
    // Proportional set sizes: memory shared between the processes counts once.
    let kib = 0;
    for (const pid of ours) {
        try {
            const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
            kib += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
        } catch (error) {
            // gone meanwhile
        }
    }
    return kib / 1024;
}
let idle = 0;
let peak = 0;
let sampler = null;
let server = null;
const seconds = [];
try {
    const page = await browser.newPage();
    // The engine without SIMD128, as a browser that lacks it runs: the page asks
    // WebAssembly.validate whether SIMD128 is there.
    if (process.env.VELLOMAR_ENGINE === 'portable')
        await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
    if (process.env.VELLOMAR_HOSTED) {
        server = http.createServer((request, response) => {
            const name = path.join(site, new URL(request.url, 'http://x').pathname);
            if (!fs.existsSync(name)) {
                response.writeHead(404).end();
                return;
            }
            const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css'};
            response.writeHead(200, {'Content-Type': types[path.extname(name)] || 'text/plain'});
            fs.createReadStream(name).pipe(response);
        });
        await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
        await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
    } else {
        await page.goto(pathToFileURL(path.join(site, 'index.html')).href + query);
    }
    await page.waitForFunction(() => !document.getElementById('process').disabled);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: outFolder});
    const saved = path.join(outFolder, path.basename(file) + '处理后.txt');
    if (process.env.VELLOMAR_PICKER) {
        const partial = saved + '.partial';
        await page.exposeFunction('vellomarWriteSaved', (dataUrl) => {
            fs.appendFileSync(partial, Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64'));
        });
        await page.exposeFunction('vellomarSavedClosed', () => fs.renameSync(partial, saved));
        await page.evaluate(() => {
            // Each write goes over as base64, which the browser makes natively.
            const asDataUrl = (data) => new Promise((resolve) => {
                const reader = new FileReader();
                reader.onload = () => resolve(reader.result);
                reader.readAsDataURL(new Blob([data]));
            });
            window.showSaveFilePicker = async () => ({
                createWritable: async () => ({
                    write: async (data) => {
                        const blob = data instanceof Blob ? data : new Blob([data]);
                        for (let at = 0; at < blob.size; at += 8 << 20)
                            await window.vellomarWriteSaved(await asDataUrl(blob.slice(at, at + (8 << 20))));
                    },
                    truncate: async () => { throw new Error('not in this benchmark'); },
                    abort: async () => {},
                    close: async () => window.vellomarSavedClosed(),
                }),
            });
        });
    } else {
        await page.evaluate(() => delete window.showSaveFilePicker);
    }
    if (process.env.VELLOMAR_MEMORY) {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        idle = browserMemory();
        sampler = setInterval(() => { peak = Math.max(peak, browserMemory()); }, 100);
    }
    for (let run = 0; run < Number(runsText); ++run) {
        fs.rmSync(saved, {force: true});
        await (await page.$('#files')).uploadFile(file);
        const start = Date.now();
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled, {timeout: 0, polling: 20});
        await page.click('[aria-label="保存"]');
        while (!fs.existsSync(saved))
            await new Promise((resolve) => setTimeout(resolve, 10));
        seconds.push((Date.now() - start) / 1000);
        await page.evaluate(() => { document.getElementById('files').value = ''; });
    }
} finally {
    clearInterval(sampler);
    await browser.close();
    server?.close();
}
seconds.sort((a, b) => a - b);
console.log(seconds[Math.floor(seconds.length / 2)].toFixed(3));
if (process.env.VELLOMAR_MEMORY)
    console.log(`memory at rest ${idle.toFixed(0)} MiB, at its peak ${peak.toFixed(0)} MiB`);
