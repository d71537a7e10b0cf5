// The page in Debian's Firefox ESR, opened from disk, driven over WebDriver BiDi:
// Firefox has no file-saving interface, so every result is saved as a download, and
// must equal vellomar-cli's byte for byte; it is written to the page's private
// storage as it is made; no error on the way (the page's
// Content-Security-Policy included).

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import puppeteer from 'puppeteer-core';

import {browserEnv, cancelAt, cliResult, gb18030, pageUrl, typeText, utf16be, work, write} from './support.mjs';

const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
const errors = [];
let browser;
let page;

before(async () => {
    browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.VELLOMAR_FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        env: browserEnv(),
        extraPrefsFirefox: {
            'browser.download.dir': downloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
        },
    });
    page = await browser.newPage();
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(pageUrl);
    await page.waitForFunction(() => !document.getElementById('process').disabled);
});

after(async () => {
    await browser?.close();
    fs.rmSync(work, {recursive: true, force: true});
});

// Processes `file` (or the typed text) with the width and the result encoding given,
// saves it, and returns the downloaded bytes.
async function processAndSave({file, width, encoding, name}) {
    if (file)
        await (await page.$('#files')).uploadFile(file);
    await page.evaluate((w, e) => {
        document.getElementById('width').value = w;
        document.getElementById('encoding').value = e;
    }, width, encoding);
    await page.click('[aria-label="处理"]');
    await page.waitForFunction(() => !document.getElementById('process').disabled);
    const saved = path.join(downloads, name);
    fs.rmSync(saved, {force: true});
    await page.click('[aria-label="保存"]');
    let size = -1;
    // Complete once its size stops changing (Firefox writes a download beside it first).
    for (let i = 0; i < 200; ++i) {
        await new Promise((resolve) => setTimeout(resolve, 50));
        const now = fs.existsSync(saved) ? fs.statSync(saved).size : -1;
        if (now >= 0 && now === size)
            break;
        size = now;
    }
    return fs.readFileSync(saved);
}

describe('the page in Firefox', () => {
    it('runs the engine with SIMD128 and has no file-saving interface', async () => {
        assert.equal(await page.evaluate(() => document.body.dataset.engine), 'simd128');
        assert.equal(await page.evaluate(() => typeof window.showSaveFilePicker), 'undefined');
    });

    it('saves as downloads what vellomar-cli writes, each written first to its private storage', async () => {
        const large = Buffer.concat([gb18030, Buffer.from('一二三，四五六。'.repeat(200000), 'utf8')]);
        const cases = [
            {name: 'gb18030.txt', bytes: gb18030, width: '7', encoding: 'same', args: ['-w', '7', '--result-encoding', 'same']},
            {name: 'utf16be.txt', bytes: utf16be, width: '5', encoding: 'utf-16le', args: ['-w', '5', '--result-encoding', 'utf-16le']},
            {name: 'large.txt', bytes: large, width: '12', encoding: 'utf-8', args: ['-w', '12']},
        ];
        for (const c of cases) {
            const file = write(c.name, c.bytes);
            const saved = await processAndSave({file, width: c.width, encoding: c.encoding, name: `${c.name}处理后.txt`});
            assert.deepEqual(saved, cliResult(file, c.args), c.name);
            // Firefox gives a page opened from disk a private storage: the result is
            // written there as it is made, not kept in memory.
            assert.equal(await page.$eval('#result', (e) => e.dataset.kept), 'disk');
        }
    });

    it('cuts a typed text', async () => {
        await typeText(page, '一二三四五\n六七八');
        const saved = await processAndSave({width: '3', encoding: 'utf-8', name: '处理后.txt'});
        assert.equal(saved.toString(), '一二三\r\n四五六\r\n七八\r\n');
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:3');
    });

    it('says a file changed since it was chosen, and keeps nothing of it', async () => {
        // Firefox tells the size the file had when chosen, and reads no slice past it.
        const exactSlice = Buffer.alloc(8 << 20, 'a');
        const cases = [
            {name: 'grown.txt', first: Buffer.from('一二三四五六七八九十'), then: Buffer.from('一二三四五六七八九十'.repeat(2))},
            {name: 'shrunk.txt', first: Buffer.from('一二三四五六七八九十'), then: Buffer.from('一二三')},
            {name: 'slice.txt', first: exactSlice, then: Buffer.concat([exactSlice, Buffer.from('一')])},
        ];
        for (const c of cases) {
            const file = write(c.name, c.first);
            await (await page.$('#files')).uploadFile(file);
            await page.click('[aria-label="处理"]');
            await page.waitForFunction(() => !document.getElementById('process').disabled);
            assert.equal(await page.$eval('#message', (e) => e.textContent), '', c.name);
            fs.writeFileSync(file, c.then);
            await page.click('[aria-label="处理"]');
            await page.waitForFunction(() => !document.getElementById('process').disabled);
            assert.equal(await page.$eval('#message', (e) => e.textContent), '文件在选择后已更改，请重新选择', c.name);
            assert.equal(await page.$eval('#result', (e) => e.textContent), '', c.name);
            assert.equal(await page.$eval('#save', (e) => e.disabled), true, c.name);
        }
        // Chosen again, it is read whole.
        const file = write('again.txt', '一二三四五六七八九十一二');
        await (await page.$('#files')).uploadFile(file);
        const saved = await processAndSave({width: '10', encoding: 'utf-8', name: 'again.txt处理后.txt'});
        assert.deepEqual(saved, cliResult(file, ['-w', '10']));
    });

    it('leaves nothing in its private storage but the results a tab still holds', async () => {
        const stored = () => page.evaluate(async () => {
            const names = [];
            for await (const name of (await navigator.storage.getDirectory()).keys())
                names.push(name);
            return names.filter((name) => name.startsWith('vellomar-result-'));
        });
        // A cancelled run's file goes once its worker has ended and the browser has let
        // go of it, which a busy machine delays: up to 15 s.
        const until = async (test) => {
            for (let i = 0; i < 300 && !test(await stored()); ++i)
                await new Promise((resolve) => setTimeout(resolve, 50));
            return stored();
        };
        // Left by a tab that is gone, and by an older page that named no tab.
        await page.evaluate(async () => {
            const folder = await navigator.storage.getDirectory();
            for (const name of ['vellomar-result-gonetab_1', 'vellomar-result-1700000000000-0.5']) {
                const writable = await (await folder.getFileHandle(name, {create: true})).createWritable();
                await writable.write('left behind');
                await writable.close();
            }
        });
        await page.reload();
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.deepEqual(await until((names) => names.length === 0), []);
        // A result is kept to be saved; a cancelled run's goes at once, at any moment.
        await (await page.$('#files')).uploadFile(write('kept.txt', '一二三四五六七八九十'));
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.equal((await stored()).length, 1);
        // Each cancel at a point of the run's own progress.
        const big = write('big.txt', Buffer.alloc(200 << 20, '一二三四五六七八九十\n'));
        for (const at of [0, 0.2, 0.4, 0.6, 0.8]) {
            await (await page.$('#files')).uploadFile(big);
            await page.click('[aria-label="处理"]');
            await page.waitForFunction(() => !document.getElementById('cancel').disabled);
            await cancelAt(page, at);
            await page.waitForFunction(() => !document.getElementById('process').disabled);
            assert.equal(await page.$eval('#message', (e) => e.textContent), '已取消', `cancelled at ${at}`);
            assert.deepEqual(await until((names) => names.length === 0), [], `cancelled at ${at}`);
        }
    });

    it('says when its private storage is full, and keeps nothing of the result', async () => {
        // The worker again, its storage's writes refusing as a full disk does.
        await page.evaluate(() => {
            const original = vellomarWorker.toString();
            window.vellomarWorker = {
                toString: () => `() => {
                    FileSystemSyncAccessHandle.prototype.write = function () {
                        throw new DOMException('No space available', 'QuotaExceededError');
                    };
                    (${original})();
                }`,
            };
            worker.terminate();
            startWorker();
        });
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        const file = write('full.txt', '一二三四五六七八九十'.repeat(1000));
        await (await page.$('#files')).uploadFile(file);
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled, {timeout: 10_000});
        assert.equal(await page.$eval('#message', (e) => e.textContent), '无法写入处理结果：空间不足');
        const left = await page.evaluate(async () => {
            const names = [];
            for await (const name of (await navigator.storage.getDirectory()).keys())
                names.push(name);
            return names.filter((name) => name.startsWith('vellomar-result-'));
        });
        assert.deepEqual(left, []);
    });

    it('gave no error on the way', () => {
        assert.deepEqual(errors, []);
    });
});
