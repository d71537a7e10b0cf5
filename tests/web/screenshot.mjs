// Draws the page as a user sees it after processing a sample, in headless Chromium:
//   node screenshot.mjs <site> <sample.txt> <out.png>
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const [site, sample, out] = process.argv.slice(2);
const browser = await puppeteer.launch({
    executablePath: process.env.VELLOMAR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // Chromium's sandbox will not start as root; a user's runs keep it.
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run',
           '--disable-background-networking'],
});
try {
    const page = await browser.newPage();
    await page.setViewport({width: 900, height: 860});
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
    await page.waitForFunction(() => !document.getElementById('process').disabled);
    await page.evaluate(() => {
        document.getElementById('width').value = '16';
        document.getElementById('paragraphs').value = 'indent';
        document.getElementById('indent').checked = true;
    });
    await (await page.$('#files')).uploadFile(sample);
    await page.click('[aria-label="处理"]');
    await page.waitForFunction(() => !document.getElementById('process').disabled
                                     && document.getElementById('lines').textContent !== '');
    await page.screenshot({path: out});
} finally {
    await browser.close();
}
