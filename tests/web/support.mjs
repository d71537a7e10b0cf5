// What the page's tests in each browser share: the built page, vellomar-cli to hold
// the saved results to, a folder for the files they choose, and the sample sources.
// VELLOMAR_SITE: the built page (build/web); VELLOMAR_CLI: vellomar-cli.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

export const site = process.env.VELLOMAR_SITE;
export const pageUrl = pathToFileURL(path.join(site, 'index.html')).href;
export const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vellomar-web-'));

// Chromium's sandbox will not start as root; a user's runs keep it.
export const chromiumArgs = [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic',
                             '--no-first-run', '--disable-background-networking', '--disable-component-update',
                             '--disable-sync'];

// Firefox will not start without a home folder it can write to: an account without
// one (a CI runner's) lends it the tests' own.
export function browserEnv() {
    try {
        fs.accessSync(process.env.HOME ?? '/nonexistent', fs.constants.W_OK);
        return process.env;
    } catch {
        return {...process.env, HOME: work};
    }
}

export function write(name, bytes) {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    return file;
}

export function cliResult(file, args) {
    return execFileSync(process.env.VELLOMAR_CLI, ['-q', ...args, '-o', '-', file], {maxBuffer: 1 << 30});
}

export const sample
    = '“中文”和English混排，（括号）里有ÄÖ与１２３。第二句！\r\n下一行😀e\u0301…\r\n\r\n\u3000\u3000第二段 indented\r\n';
export const gb18030 = Buffer.concat([execFileSync('iconv', ['-f', 'utf-8', '-t', 'gb18030'], {input: sample}),
                                      Buffer.from([0xFE, 0x59])]); // a code that GB18030-2022 moved: U+9FB4
export const utf16le = Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(sample, 'utf16le')]);
export const utf16be = Buffer.concat([Buffer.from([0xFE, 0xFF]), Buffer.from(sample, 'utf16le').swap16()]);

// Types `text` into the page's text box, as the source in place of any file chosen.
export async function typeText(page, text) {
    await page.evaluate((typed) => {
        document.getElementById('files').value = '';
        const box = document.getElementById('text');
        box.value = typed;
        box.dispatchEvent(new Event('input'));
    }, text);
}

// Clicks 取消 once the run's progress has reached `fraction`, in the task that sees
// it: a large run ends within a second, and a click timed from outside could come
// after its end. Clicked at once should the run end first.
export async function cancelAt(page, fraction) {
    await page.evaluate(async (at) => {
        const cancel = document.querySelector('[aria-label="取消"]');
        while (document.getElementById('progress').value < at && !cancel.disabled)
            await new Promise((resolve) => setTimeout(resolve, 0));
        cancel.click();
    }, fraction);
}
