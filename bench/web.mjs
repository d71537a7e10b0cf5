// Times the page in headless Chromium from the file chosen to the result saved (as a
// download, into OUT's folder), for bench/web.sh:
//   node bench/web.mjs <site> <file> <out-folder> [runs]
// Prints the median of the runs in seconds.
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const [site, file, outFolder, runsText = '3'] = process.argv.slice(2);
const browser = await puppeteer.launch({
    executablePath: process.env.VELLOMAR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const seconds = [];
try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
    await page.waitForFunction(() => !document.getElementById('process').disabled);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: outFolder});
    await page.evaluate(() => delete window.showSaveFilePicker);
    const saved = path.join(outFolder, path.basename(file) + '处理后.txt');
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
    await browser.close();
}
seconds.sort((a, b) => a - b);
console.log(seconds[Math.floor(seconds.length / 2)].toFixed(3));
