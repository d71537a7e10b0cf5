// The page in Debian's Chromium, opened from disk as a user opens it: the saved
// results equal vellomar-cli's byte for byte, both ways of saving, Cancel, the error
// texts, and not one request beyond the page's own files.

import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {after, before, describe, it} from 'node:test';
import puppeteer from 'puppeteer-core';

import {browserEnv, cancelAt, chromiumArgs, cliResult, gb18030, pageUrl, sample, site, typeText, utf16be, utf16le,
        work, write} from './support.mjs';

let browser;
let page;
const requests = [];

before(async () => {
    browser = await puppeteer.launch({
        executablePath: process.env.VELLOMAR_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: chromiumArgs,
        env: browserEnv(),
    });
    page = await browser.newPage();
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(pageUrl);
    await page.waitForFunction(() => document.getElementById('process') && !document.getElementById('process').disabled);
});

after(async () => {
    await browser?.close();
    fs.rmSync(work, {recursive: true, force: true});
});

// The page's controls set as the CLI's options say.
async function setOptions({width = '10', count = 'units', encoding = 'utf-8', lineEnd = 'crlf', paragraphs = 'join',
                           indent = false, punctuation = false, ambiguous = false}) {
    await page.evaluate((o) => {
        const set = (id, value) => {
            const control = document.getElementById(id);
            if (control.type === 'checkbox')
                control.checked = value;
            else
                control.value = String(value);
            control.dispatchEvent(new Event('change'));
        };
        set('width', o.width);
        set('count', o.count);
        set('encoding', o.encoding);
        set('lineEnd', o.lineEnd);
        set('paragraphs', o.paragraphs);
        set('indent', o.indent);
        set('punctuation', o.punctuation);
        set('ambiguous', o.ambiguous);
    }, {width, count, encoding, lineEnd, paragraphs, indent, punctuation, ambiguous});
}

async function processFiles(files, timeout = 30_000) {
    const input = await page.$('#files');
    await input.uploadFile(...files);
    await page.click('[aria-label="处理"]');
    await page.waitForFunction(() => !document.getElementById('process').disabled, {timeout});
}

// Saves through a stand-in for the browser's file-saving interface, which records
// what is written; returns the bytes of each result.
async function saveThroughPicker(from = page) {
    const saved = await from.evaluate(async () => {
        const files = [];
        window.showSaveFilePicker = async ({suggestedName}) => ({
            createWritable: async () => {
                const parts = [];
                return {
                    write: async (blob) => parts.push(new Uint8Array(await blob.arrayBuffer())),
                    close: async () => files.push({name: suggestedName, bytes: Array.from(parts.flatMap((p) => [...p]))}),
                };
            },
        });
        const save = document.querySelector('[aria-label="保存"]');
        if (save.disabled)
            return document.getElementById('message').textContent || 'nothing to save';
        save.click();
        while (files.length === 0)
            await new Promise((resolve) => setTimeout(resolve, 20));
        await new Promise((resolve) => setTimeout(resolve, 200));
        return files;
    });
    assert.ok(Array.isArray(saved), saved);
    return saved.map((file) => ({name: file.name, bytes: Buffer.from(file.bytes)}));
}

describe('the page', () => {
    it('has every control by its name, in Chinese, with nothing beyond its own files', async () => {
        assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
        for (const name of ['浏览', '分行字符数', '计数', '标点避头尾', '结果编码', '行尾', '段落', '段首空两格', '处理', '保存', '取消'])
            assert.ok(await page.$(`[aria-label="${name}"]`), name);
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '浏览');
        // On a phone's screen, nothing goes past its width.
        await page.setViewport({width: 390, height: 844});
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
        await page.setViewport({width: 1000, height: 800});
    });

    it('is used by keyboard alone, in reading order, and at 200 % zoom', async () => {
        // 1280 × 800 at 200 %: half as many CSS pixels, twice as many device pixels each.
        await page.setViewport({width: 640, height: 400, deviceScaleFactor: 2});
        await page.reload();
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
        const order = [];
        for (let i = 0; i < 11; ++i) {
            order.push(await page.evaluate(() => document.activeElement.getAttribute('aria-label')));
            await page.keyboard.press('Tab');
        }
        assert.deepEqual(order, ['浏览', '文本', '分行字符数', '计数', '标点避头尾', '结果编码', '行尾', '段落', '段首空两格',
                                 '处理', '结果']);
        // Every control lies within the page's width.
        const outside = await page.evaluate(() => [...document.querySelectorAll('[aria-label]')]
            .filter((e) => e.offsetParent !== null && e.getBoundingClientRect().right > window.innerWidth)
            .map((e) => e.getAttribute('aria-label')));
        assert.deepEqual(outside, []);
        // Typed, then Tab to 处理 and Enter.
        await page.focus('#text');
        await page.keyboard.type('一二三四五六七');
        for (let i = 0; i < 8; ++i)
            await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '处理');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.getElementById('lines').textContent !== '');
        assert.equal(await page.$eval('#result', (e) => e.textContent), '一二三四五六七\r\n');
        await page.evaluate(() => { document.getElementById('text').value = ''; });
        await page.setViewport({width: 1000, height: 800});
    });

    it('saves what vellomar-cli writes, from every source encoding and in every form', async () => {
        const sources = {utf8: Buffer.from(sample), gb18030, utf16le, utf16be};
        const encodings = ['utf-8', 'utf-8-bom', 'gb18030', 'utf-16le', undefined, 'same'];
        const modes = ['join', 'lines', 'blank', 'indent'];
        const counts = ['units', 'chars', 'graphemes', 'columns'];
        const cases = [];
        for (const source of Object.keys(sources))
            for (const code of [0, 1, 2, 3, 5])
                cases.push({source, encoding: encodings[code], count: counts[code % 4], lineEnd: code === 3 ? 'lf' : 'crlf',
                            paragraphs: modes[code % 4], indent: code === 2, punctuation: code !== 1,
                            ambiguous: code === 3});
        for (const [i, c] of cases.entries()) {
            // A file changed after it was chosen can no longer be read: each case has its own.
            const file = write(`${c.source}-${i}.txt`, sources[c.source]);
            const args = ['-w', '7', '--count', c.count, '--result-encoding', c.encoding, '--line-end', c.lineEnd,
                          '--paragraphs', c.paragraphs];
            if (c.indent)
                args.push('--indent', '2');
            if (c.punctuation)
                args.push('--punctuation');
            if (c.ambiguous)
                args.push('--ambiguous-wide');
            await setOptions({width: '7', ...c});
            await processFiles([file]);
            const [saved] = await saveThroughPicker();
            assert.equal(saved.name, `${c.source}-${i}.txt处理后.txt`);
            assert.deepEqual(saved.bytes, cliResult(file, args), JSON.stringify(c));
        }
    });

    it('makes one result for each of several files, and saves each as a download too', async () => {
        const a = write('a.txt', '一二三四五六七八九十');
        const b = write('b.txt', 'abcdefghij\r\nklm');
        await setOptions({width: '4'});
        await processFiles([a, b]);
        const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
        const session = await page.createCDPSession();
        await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
        await page.evaluate(() => {
            delete window.showSaveFilePicker;
            delete window.showDirectoryPicker;
            document.querySelector('[aria-label="保存"]').click();
        });
        const names = ['a.txt处理后.txt', 'b.txt处理后.txt'];
        for (let i = 0; i < 100 && !names.every((name) => fs.existsSync(path.join(downloads, name))); ++i)
            await new Promise((resolve) => setTimeout(resolve, 50));
        assert.deepEqual(fs.readFileSync(path.join(downloads, names[0])), cliResult(a, ['-w', '4']));
        assert.deepEqual(fs.readFileSync(path.join(downloads, names[1])), cliResult(b, ['-w', '4']));
    });

    it('saves several results into a folder chosen once, and says what it could not save', async () => {
        const files = ['a', 'b', 'c'].map((name, i) => write(`${name}.txt`, '一二三四五六七八九十'.slice(i)));
        await setOptions({width: '4'});
        await processFiles(files);
        // As Chromium: a second file dialog without a new click is refused; a folder
        // is chosen once. `fail` makes every write refuse, as a full disk does.
        const saveWith = (options) => page.evaluate(async ({folder, fail}) => {
            const saved = [];
            let asked = 0;
            window.showSaveFilePicker = async () => {
                if (++asked > 1)
                    throw new DOMException('User activation is required', 'NotAllowedError');
                return {createWritable: async () => ({write: async () => {}, close: async () => {}, abort: async () => {}})};
            };
            if (folder) {
                window.showDirectoryPicker = async () => ({
                    getFileHandle: async (name) => ({
                        createWritable: async () => {
                            const parts = [];
                            return {
                                write: async (blob) => {
                                    if (fail)
                                        throw new DOMException('No space available', 'QuotaExceededError');
                                    parts.push(...new Uint8Array(await blob.arrayBuffer()));
                                },
                                close: async () => saved.push({name, bytes: parts}),
                                abort: async () => saved.push({name, aborted: true}),
                            };
                        },
                    }),
                });
            } else {
                delete window.showDirectoryPicker;
            }
            document.querySelector('[aria-label="保存"]').click();
            for (let i = 0; i < 200 && !document.getElementById('message').textContent; ++i)
                await new Promise((resolve) => setTimeout(resolve, 20));
            return {saved, message: document.getElementById('message').textContent,
                    canSave: !document.querySelector('[aria-label="保存"]').disabled};
        }, options);
        const inFolder = await saveWith({folder: true, fail: false});
        assert.deepEqual(inFolder.saved.map((file) => file.name), ['a.txt处理后.txt', 'b.txt处理后.txt', 'c.txt处理后.txt']);
        for (const [i, file] of files.entries())
            assert.deepEqual(Buffer.from(inFolder.saved[i].bytes), cliResult(file, ['-w', '4']));
        assert.equal(inFolder.message, '已保存 3 个文件');
        // A line for each file: its counts, and that it was saved.
        assert.deepEqual(await page.$$eval('#summary li', (lines) => lines.map((line) => line.textContent)),
                         ['a.txt：按 UTF-8 读取，总记录:1，处理完成共:3，已保存',
                          'b.txt：按 UTF-8 读取，总记录:1，处理完成共:3，已保存',
                          'c.txt：按 UTF-8 读取，总记录:1，处理完成共:2，已保存']);
        await page.evaluate(() => { document.getElementById('message').textContent = ''; });
        const oneDialogAClick = await saveWith({folder: false, fail: false});
        assert.match(oneDialogAClick.message, /^无法打开保存对话框：User activation is required/);
        await page.evaluate(() => { document.getElementById('message').textContent = ''; });
        const full = await saveWith({folder: true, fail: true});
        assert.equal(full.message, '无法保存“a.txt处理后.txt”：空间不足');
        assert.deepEqual(full.saved, [{name: 'a.txt处理后.txt', aborted: true}]);
        assert.ok(full.canSave);
    });

    it('explains itself: nothing to process, one line a message, a long line shown whole-charactered', async () => {
        await page.evaluate(() => {
            document.getElementById('text').value = '';
            document.getElementById('files').value = '';
            document.getElementById('files').dispatchEvent(new Event('change'));
        });
        await page.click('[aria-label="处理"]');
        assert.equal(await page.$eval('#message', (e) => e.textContent), '请先选择文件，或在上面输入文本');
        // A width wrong for every file is said once, naming them.
        await setOptions({width: '0'});
        await processFiles([write('x.txt', '一二三'), write('y.txt', '四五六')]);
        assert.equal(await page.$eval('#message', (e) => e.textContent), 'x.txt、y.txt：分行字符数必须大于0');
        // A result of one line far longer than what is shown of it: no character cut,
        // no count of lines between.
        await setOptions({width: '2000000'});
        await processFiles([write('one-line.txt', '中'.repeat(1_000_000))]);
        const shown = await page.$eval('#result', (e) => e.textContent);
        assert.ok(!shown.includes('\uFFFD'));
        assert.match(shown, /\n…（中间省略）…\n/);
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:1');
        assert.equal(await page.$eval('#resultCaption', (e) => e.textContent), '处理结果');
    });

    it('shows what each chosen file is before 处理, and what it was read as after', async () => {
        // UTF-8 at its start, but with too many faults further on: read as GB18030.
        const turning = Buffer.concat([Buffer.from('中文'.repeat(30000)), Buffer.alloc(1000, 0xB0)]);
        const files = [write('gb.txt', gb18030), write('be.txt', utf16be), write('turning.txt', turning)];
        await (await page.$('#files')).uploadFile(...files);
        const expected = [`gb.txt（${gb18030.length} 字节，可能是 GB18030）`, `be.txt（${utf16be.length} 字节，可能是 UTF-16BE）`,
                          'turning.txt（177 KB，可能是 UTF-8）'];
        await page.waitForFunction((text) => document.getElementById('chosen').textContent === text, {timeout: 5000},
                                   expected.join('\n'));
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        const lines = await page.$$eval('#summary li', (items) => items.map((item) => item.textContent));
        assert.deepEqual(lines.map((line) => line.split('，')[0]),
                         ['gb.txt：按 GB18030 读取', 'be.txt：按 UTF-16BE 读取', 'turning.txt：按 GB18030 读取']);
        // One file: beside its counts.
        await processFiles([files[0]]);
        assert.equal(await page.$eval('#readAs', (e) => e.textContent), '按 GB18030 读取');
    });

    it('takes a file chosen while its engine is still starting', async () => {
        // The file's look waits for the engine; the engine's start is no run.
        await setOptions({width: '10'});
        await page.evaluate(() => {
            worker.terminate();
            startWorker();
        });
        const file = write('early.txt', '一二三四五六七八九十一二');
        await (await page.$('#files')).uploadFile(file);
        await page.waitForFunction(() => document.getElementById('chosen').textContent.includes('可能是'));
        assert.equal(await page.$eval('#process', (e) => e.disabled), false);
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:2');
    });

    it('cuts a typed text as the window does, and reports as it does', async () => {
        await typeText(page, '一二三四五\n六七八');
        await setOptions({width: '3'});
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        const [saved] = await saveThroughPicker();
        assert.equal(saved.name, '处理后.txt');
        assert.equal(saved.bytes.toString(), '一二三\r\n四五六\r\n七八\r\n');
        assert.equal(await page.$eval('#records', (e) => e.textContent), '总记录:2');
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:3');
        assert.equal(await page.$eval('#result', (e) => e.textContent), '一二三\r\n四五六\r\n七八\r\n');
    });

    it('gives the messages of the window and of vellomar-cli', async () => {
        await setOptions({width: '0'});
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.equal(await page.$eval('#message', (e) => e.textContent), '分行字符数必须大于0');
        const invalid = write('invalid.txt', Buffer.concat([Buffer.from('好'.repeat(3000)), Buffer.from([0xFF])]));
        await setOptions({width: '10'});
        await processFiles([invalid]);
        assert.match(await page.$eval('#message', (e) => e.textContent), /1 个无效的 UTF-8 序列已读作 U\+FFFD/);
        // A file gone between choosing and 处理.
        const gone = write('gone.txt', '一二三');
        await (await page.$('#files')).uploadFile(gone);
        fs.rmSync(gone);
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        const chooseAgain = '无法读取文件：它在选择后已更改、移走或删除，请重新选择';
        assert.equal(await page.$eval('#message', (e) => e.textContent), chooseAgain);
        // A file of several slices changed since it was chosen: the browser refuses to
        // read it on, and nothing of it is shown.
        // The next file is cut whole all the same.
        const changed = write('changed.txt', Buffer.alloc(20 << 20, '一二三'));
        const next = write('next.txt', '一二三四五六七八九十一二');
        await (await page.$('#files')).uploadFile(changed, next);
        fs.writeFileSync(changed, Buffer.alloc(20 << 20, '四五六'));
        fs.utimesSync(changed, new Date(), new Date(Date.now() + 10_000));
        await page.click('[aria-label="处理"]');
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.equal(await page.$eval('#message', (e) => e.textContent), `changed.txt：${chooseAgain}`);
        assert.equal(await page.$eval('#result', (e) => e.textContent), '一二三四五六七八九十\r\n一二\r\n');
    });

    it('reads a file larger than one slice, a character split between two', async () => {
        // The page reads 8 MiB slices, the engine 256 KiB chunks: a three-byte character
        // across both boundaries at once.
        const text = Buffer.concat([Buffer.from('a'.repeat((8 << 20) - 1)), Buffer.from('中文'.repeat(400000))]);
        const file = write('large.txt', text);
        await setOptions({width: '13', paragraphs: 'blank'});
        await processFiles([file]);
        const [saved] = await saveThroughPicker();
        assert.deepEqual(saved.bytes, cliResult(file, ['-w', '13', '--paragraphs', 'blank']));
        assert.match(await page.$eval('#result', (e) => e.textContent), /…（中间还有 \d+ 行）…/);
    });

    it('reads a file past 4 GB to its end, and counts its lines past 2^32', async (t) => {
        // 4.4 GB of line breaks, then a line of text: the result is that line alone.
        // Written where there is room for it, in memory or on disk.
        const breaks = Buffer.alloc(64 << 20, '\n');
        const count = 66 * breaks.length; // 4,429,185,024
        const room = (folder) => {
            try {
                const space = fs.statfsSync(folder);
                return space.bavail * space.bsize;
            } catch (error) {
                return 0;
            }
        };
        const folder = ['/dev/shm', work].find((f) => room(f) > count + (1 << 30));
        if (!folder) {
            t.skip('no room for a file of 4.4 GB');
            return;
        }
        const file = path.join(folder === work ? work : fs.mkdtempSync(path.join(folder, 'vellomar-')), 'past-4-gb.txt');
        const out = fs.openSync(file, 'w');
        try {
            for (let i = 0; i < 66; ++i)
                fs.writeSync(out, breaks);
            fs.writeSync(out, Buffer.from('末尾有字'));
        } finally {
            fs.closeSync(out);
        }
        try {
            await setOptions({width: '3'});
            await processFiles([file], 300_000);
            assert.equal(await page.$eval('#message', (e) => e.textContent), '');
            assert.equal(await page.$eval('#records', (e) => e.textContent), `总记录:${count + 1}`);
            assert.equal(await page.$eval('#result', (e) => e.textContent), '末尾有\r\n字\r\n');
        } finally {
            fs.rmSync(folder === work ? file : path.dirname(file), {recursive: true, force: true});
        }
    });

    it('makes the results too large to keep again as it saves them, written as they are made', async () => {
        // The page keeps about 256 MiB of results in memory, a file's taken as twice its
        // size: the first file's is kept, the second's is not. That one is unmarked
        // GB18030: read from its start again once it is known not to be UTF-8, and the
        // second time read as GB18030 at once.
        const kept = write('kept.txt', Buffer.alloc(60 << 20, '一二三四五六七八九十\r\n'));
        const pattern = execFileSync('iconv', ['-f', 'utf-8', '-t', 'gb18030'], {input: '中文字，标点。\r\n'});
        const large = write('large-gb18030.txt', Buffer.alloc(pattern.length * 10_000_000, pattern));
        await setOptions({width: '7'});
        await processFiles([kept, large], 120_000);
        assert.equal(await page.$eval('#result', (e) => e.dataset.kept), 'none');
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:10000000');
        // A stand-in for the file-saving interface that keeps the digest of what is
        // written; the bytes in the page's own memory, as blobs are held to a limit.
        await page.evaluate(() => {
            window.savedFiles = [];
            // Both results go into one folder: the same file handles there.
            window.showDirectoryPicker = async () => ({
                getFileHandle: async (name) => window.showSaveFilePicker({suggestedName: name}),
            });
            window.showSaveFilePicker = async ({suggestedName}) => ({
                createWritable: async () => {
                    const saved = {name: suggestedName, parts: [], state: 'open'};
                    window.savedFiles.push(saved);
                    return {
                        write: async (data) => {
                            saved.parts.push(data instanceof Blob ? new Uint8Array(await data.arrayBuffer()) : data.slice());
                        },
                        truncate: async (size) => {
                            if (size !== 0)
                                throw new Error('truncated to ' + size);
                            saved.parts = [];
                        },
                        abort: async () => {
                            saved.parts = [];
                            saved.state = 'aborted';
                        },
                        close: async () => {
                            const bytes = new Uint8Array(saved.parts.reduce((sum, part) => sum + part.length, 0));
                            let at = 0;
                            for (const part of saved.parts) {
                                bytes.set(part, at);
                                at += part.length;
                            }
                            saved.parts = [];
                            saved.size = bytes.length;
                            const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
                            saved.digest = [...digest].map((x) => x.toString(16).padStart(2, '0')).join('');
                            saved.state = 'closed';
                        },
                    };
                },
            });
        });
        // 取消 while the second is made again: nothing of it saved, and the results
        // stay to be saved.
        await page.click('[aria-label="保存"]');
        await page.waitForFunction(() => !document.getElementById('cancel').disabled);
        await page.click('[aria-label="取消"]');
        await page.waitForFunction(() => window.savedFiles[1]?.state === 'aborted');
        assert.equal(await page.evaluate(() => window.savedFiles[0].state), 'closed'); // kept: written at once
        assert.equal(await page.$eval('[aria-label="保存"]', (e) => e.disabled), false);
        await page.click('[aria-label="保存"]');
        await page.waitForFunction(() => window.savedFiles[3]?.state === 'closed', {timeout: 120_000});
        const saved = await page.evaluate(() => window.savedFiles.slice(2).map(({name, size, digest}) => ({name, size, digest})));
        const digestOf = (file, args) => {
            const bytes = cliResult(file, args);
            return {name: path.basename(file) + '处理后.txt', size: bytes.length,
                    digest: createHash('sha256').update(bytes).digest('hex')};
        };
        assert.deepEqual(saved, [digestOf(kept, ['-w', '7']), digestOf(large, ['-w', '7'])]);
        fs.rmSync(kept);
        fs.rmSync(large);
    });

    it('stops at Cancel and keeps nothing half-made', async () => {
        const big = write('big.txt', Buffer.from('一二三四五六七八九十\r\n'.repeat(4_000_000)));
        await setOptions({width: '10'});
        const input = await page.$('#files');
        await input.uploadFile(big);
        await page.click('[aria-label="处理"]');
        await cancelAt(page, Number.MIN_VALUE); // once the first slice is cut
        await page.waitForFunction(() => !document.getElementById('process').disabled);
        assert.equal(await page.$eval('#message', (e) => e.textContent), '已取消');
        assert.equal(await page.$eval('[aria-label="保存"]', (e) => e.disabled), true);
        // The page works on after it.
        await processFiles([write('after.txt', 'abc')]);
        assert.equal(await page.$eval('#lines', (e) => e.textContent), '处理完成共:1');
    });

    it('writes the result to disk as it is made when the page is on a host', async () => {
        const server = http.createServer((request, response) => {
            const name = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
            if (!name.startsWith(site) || !fs.existsSync(name) || fs.statSync(name).isDirectory()) {
                response.writeHead(404).end();
                return;
            }
            const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css'};
            response.writeHead(200, {'Content-Type': types[path.extname(name)] || 'application/octet-stream'});
            fs.createReadStream(name).pipe(response);
        });
        await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
        const hosted = await browser.newPage();
        try {
            await hosted.goto(`http://127.0.0.1:${server.address().port}/index.html`);
            await hosted.waitForFunction(() => !document.getElementById('process').disabled);
            const file = write('hosted.txt', Buffer.from('一二三四五六七八九十'.repeat(1000)));
            await (await hosted.$('#files')).uploadFile(file);
            await hosted.click('[aria-label="处理"]');
            await hosted.waitForFunction(() => !document.getElementById('process').disabled);
            assert.equal(await hosted.$eval('#result', (e) => e.dataset.kept), 'disk');
            const [saved] = await saveThroughPicker(hosted);
            assert.deepEqual(saved.bytes, cliResult(file, []));
        } finally {
            await hosted.close();
            server.close();
        }
        assert.equal(await page.$eval('#result', (e) => e.dataset.kept), 'memory'); // opened from disk
    });

    it('runs the engine built without SIMD128 where the browser lacks it, to the same bytes', async () => {
        assert.equal(await page.evaluate(() => document.body.dataset.engine), 'simd128');
        const older = await browser.newPage();
        try {
            await older.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
            await older.goto(pageUrl);
            await older.waitForFunction(() => !document.getElementById('process').disabled);
            assert.equal(await older.evaluate(() => document.body.dataset.engine), 'portable');
            const file = write('older.txt', Buffer.concat([utf16le, Buffer.from('中文'.repeat(5000), 'utf16le')]));
            await (await older.$('#files')).uploadFile(file);
            await older.evaluate(() => {
                document.getElementById('width').value = '9';
                document.getElementById('count').value = 'graphemes';
                document.getElementById('punctuation').checked = true;
            });
            await older.click('[aria-label="处理"]');
            await older.waitForFunction(() => !document.getElementById('process').disabled);
            const [saved] = await saveThroughPicker(older);
            assert.deepEqual(saved.bytes, cliResult(file, ['-w', '9', '--count', 'graphemes', '--punctuation']));
        } finally {
            await older.close();
        }
    });

    it('made no request beyond its own files', () => {
        const elsewhere = requests.filter((url) => !url.startsWith('file://') && !url.startsWith('blob:')
                                                   && !url.startsWith('data:'));
        assert.deepEqual(elsewhere, []);
    });
});
