// The page: describes a job from its controls, runs it in a worker (worker.js, the
// engine inside), shows the result and saves it. Nothing leaves the machine.
'use strict';

const $ = (id) => document.getElementById(id);

// The text decoder that reads a result back for showing, by the result's encoding; a
// result in the source's own ('same') is read as the source was, whose names
// ('utf-8', 'gb18030', 'utf-16le', 'utf-16be') are the decoders' too.
const Decoders = {'utf-8': 'utf-8', 'utf-8-bom': 'utf-8', 'gb18030': 'gb18030', 'utf-16le': 'utf-16le'};
const ShownLines = 200;

// A file is read in slices of this size, a few at a time: the browser reads them
// side by side, while the worker cuts the ones before.
const SliceSize = 8 << 20;
const SlicesAhead = 4;
// Where the page has no private storage and the browser can write a file as it is
// made, the results of a run's files are kept in memory for saving up to about this
// size in all, a file's taken as twice its own; the others are made again as they are
// saved. Chromium keeps only a few hundred MB of blobs in all: past that, they cannot
// be read.
const KeptInMemory = 256 << 20;
// Chunks of a result on their way to a file, at most.
const WritesAhead = 4;

// This tab's results in the private storage are named by its id, and held by a lock
// of that name for as long as the tab lives (worker.js's clearStore).
const tabId = (crypto.randomUUID?.() ?? String(Math.random()).slice(2)).replaceAll('-', '');
navigator.locks?.request(`vellomar-tab-${tabId}`, () => new Promise(() => {})).catch(() => {}); // let go at unload
let worker = null;
let waiting = null; // the job under way: {resolve, onMessage}
let optionTable = []; // the engine's table of a job's options (JobOptions.h's jobOptionsJson)
let chosenFiles = [];
let saving = false;
let fileJobs = 0; // the files' jobs so far, to tell their slices apart
let privateStorage = false; // a file system of the page's own (a page on a host)
navigator.storage?.getDirectory?.().then(() => { privateStorage = true; }, () => {});
let results = [];
let downloads = []; // the addresses of the results offered as downloads

// The engine built with SIMD128 where the browser runs it, else the one without:
// a module with SIMD128 in it does not load at all in a browser that lacks it. The
// test module is one function, i8x16.splat and i8x16.popcnt.
const SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65,
                                  0, 253, 15, 253, 98, 11]);
const engineKind = WebAssembly.validate(SimdProbe) ? 'simd128' : 'portable';

// Loads the worker of that engine (worker-<kind>.js, which defines vellomarWorker) as a
// script, the one way a page opened from disk may load it, then starts it.
function loadEngine() {
    const script = document.createElement('script');
    script.src = `worker-${engineKind}.js`;
    script.onload = startWorker;
    script.onerror = () => { $('message').textContent = '无法载入处理程序'; };
    document.head.append(script);
    document.body.dataset.engine = engineKind;
}

function startWorker() {
    const url = URL.createObjectURL(new Blob(['(' + vellomarWorker.toString() + ')()'], {type: 'text/javascript'}));
    worker = new Worker(url);
    worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'ready') {
            URL.revokeObjectURL(url);
            optionTable = message.options;
            fillOptions();
            $('process').disabled = running; // a look at a chosen file may be waiting: that is no run
        } else if (waiting?.onMessage?.(message)) {
            // the file's reading took it
        } else if (waiting) {
            const done = waiting;
            waiting = null;
            done.resolve(message);
        }
    };
    worker.onerror = (event) => {
        if (waiting) {
            const done = waiting;
            waiting = null;
            done.resolve({type: 'failed', message: event.message || '处理失败'});
        }
    };
    worker.postMessage({type: 'hello', tab: tabId});
}

// Writes the chunks of a result that the worker posts to `writable`, in order;
// `written` is called after each. The first write that fails is kept (failure());
// the rest are passed over, and the reading goes on to the job's end.
function chunkWriter(writable, written = () => {}) {
    let writing = Promise.resolve();
    let failure = null;
    const writer = {
        pending: 0, // chunks not yet written
        finished: () => writing,
        failure: () => failure,
        // Takes a message of the result's; false for any other.
        take(message) {
            if (message.type === 'chunk') {
                ++writer.pending;
                writing = writing.then(async () => {
                    if (!failure)
                        await writable.write(message.bytes).catch((error) => { failure = error; });
                    --writer.pending;
                    written();
                });
            } else if (message.type === 'discard') {
                writing = writing.then(async () => {
                    if (!failure)
                        await writable.truncate(0).catch((error) => { failure = error; });
                });
            } else {
                return false;
            }
            return true;
        },
    };
    return writer;
}

// Runs a job in the worker; `writer` (chunkWriter) takes the chunks of the result it
// posts, and `onMessage` any other message on the way, returning whether it took it.
function run(job, writer = null, onMessage = () => false) {
    return new Promise((resolve) => {
        waiting = {
            resolve: async (message) => {
                await writer?.finished();
                const failure = writer?.failure();
                resolve(failure && message.type === 'done' ? {type: 'failed', message: writeFailure(failure)} : message);
            },
            onMessage: (message) => onMessage(message) || (writer?.take(message) ?? false),
        };
        worker.postMessage(job);
    });
}

function showProgress(fraction) {
    const bar = $('progress');
    bar.hidden = false;
    bar.value = fraction;
}

// What takes a result posted by the worker: blobs kept in memory, one for each chunk
// of about 8 MiB.
function blobParts() {
    let parts = [];
    return {
        write: async (bytes) => { parts.push(new Blob([bytes])); },
        truncate: async () => { parts = []; },
        blob: () => new Blob(parts, {type: 'text/plain'}),
    };
}

// Where a job's result goes (worker.js's openSink): to the page's private storage,
// else to the page, which keeps it, else, for a large file where the browser can
// write a file as it is made, nowhere (it is made again as it is saved).
function sinkFor(file) {
    if (privateStorage)
        return 'disk';
    const kept = results.reduce((sum, result) => sum + (result.kept === 'memory' ? result.size : 0), 0);
    return !file || !window.showSaveFilePicker || kept + 2 * file.size <= KeptInMemory ? 'page' : 'drop';
}

// A job's result kept by the page, where the worker posted it.
function kept(done, parts) {
    if (done.type === 'done' && done.kept === 'page' && parts) {
        done.result = parts.blob();
        done.kept = 'memory';
    }
    return done;
}

// Runs a job of typed text.
async function runText(text, jobOptions) {
    const sink = sinkFor(null);
    const parts = blobParts();
    return kept(await run({type: 'text', text, options: jobOptions, sink}, chunkWriter(parts)), parts);
}

// Cuts a file: reads it in slices, a few ahead, and hands them to the worker in
// order, from the file's start again when the engine asks (an unmarked file that is
// not UTF-8). The result goes where sinkFor() says, or, with a `writable` given,
// to it, and the reading waits for the writing.
async function runFile(file, jobOptions, writable) {
    const sink = writable ? 'page' : sinkFor(file);
    const parts = writable ? null : blobParts();
    return kept(await readFile(file, jobOptions, sink, writable ?? parts), parts);
}

// What to say of a file that changed since it was chosen: the page would read some
// other text than the one chosen, or only part of it.
const FileChanged = '文件在选择后已更改，请重新选择';
class ChangedFile extends Error {}

// Why a file could not be read, in the user's words. Chromium refuses to read a file
// changed, moved or removed since it was chosen, and cannot say which.
function unreadable(error) {
    if (error instanceof ChangedFile)
        return FileChanged;
    return error?.name === 'NotReadableError' || error?.name === 'NotFoundError' || error?.name === 'TypeError'
        ? '无法读取文件：它在选择后已更改、移走或删除，请重新选择'
        : '无法读取文件';
}

// Firefox keeps a chosen file's size as it was when chosen, and reads no slice of it
// past that: a file grown since would be cut short without a word. Its stream of the
// whole file reads on to the file's end, and as fast as its slices; Chromium's is
// slower than its slices, and it refuses any read of a changed file anyway.
const ReadsByStream = /\bGecko\/\d/.test(navigator.userAgent);

// A file's bytes from its start, slice after slice, each a promise asked for in order.
// A slice that is not of the size the file had when chosen rejects with ChangedFile.
function slicesOf(file) {
    return ReadsByStream ? streamedSlices(file) : separateSlices(file);
}

function separateSlices(file) {
    const slices = {
        asked: 0, // where the next slice starts
        next() {
            const from = slices.asked;
            slices.asked += SliceSize;
            // An empty file is read whole: one gone since it was chosen tells its size
            // as 0, and only a read of the file itself finds it gone.
            const read = (file.size === 0 ? file : file.slice(from, from + SliceSize)).arrayBuffer();
            return read.then((bytes) => {
                if (bytes.byteLength !== Math.min(SliceSize, file.size - from))
                    throw new ChangedFile();
                return bytes;
            });
        },
        cancel() {},
    };
    return slices;
}

function streamedSlices(file) {
    const reader = file.stream().getReader({mode: 'byob'});
    let read = 0;
    let reading = Promise.resolve();
    const fill = async () => {
        let buffer = new ArrayBuffer(SliceSize);
        let filled = 0;
        while (filled < SliceSize) {
            const {done, value} = await reader.read(new Uint8Array(buffer, filled));
            buffer = value?.buffer ?? buffer; // the read took the buffer, and gives it back
            if (done)
                break;
            filled += value.byteLength;
        }
        const from = read;
        read += filled;
        // The end of the file as chosen: nothing may follow.
        const atEnd = read >= file.size && (filled < SliceSize || (await reader.read(new Uint8Array(1))).done);
        if (filled !== Math.min(SliceSize, file.size - from) || (read === file.size && !atEnd))
            throw new ChangedFile();
        return filled === SliceSize ? buffer : buffer.slice(0, filled);
    };
    const slices = {
        asked: 0,
        next() {
            slices.asked += SliceSize;
            reading = reading.then(fill);
            return reading;
        },
        cancel() { reader.cancel().catch(() => {}); },
    };
    return slices;
}

// The slices are read and posted at once: the worker takes its messages in order,
// and passes over the slices of a job that could not start.
function readFile(file, jobOptions, sink, writable) {
    const target = worker; // a cancelled job's slices go nowhere
    const job = ++fileJobs;
    let turn = 0;
    let slices = slicesOf(file);
    let inWorker = 0; // slices read or being read and not yet taken
    let ended = false;
    let posted = Promise.resolve(); // the slices go to the worker in order
    const readOn = () => {
        while (inWorker < SlicesAhead && writer.pending < WritesAhead && (slices.asked < file.size || slices.asked === 0)) {
            const sliceTurn = turn;
            const bytes = slices.next();
            bytes.catch(() => {}); // taken below, in order
            ++inWorker;
            posted = posted.then(async () => {
                let slice;
                try {
                    slice = await bytes;
                } catch (error) {
                    if (sliceTurn === turn) {
                        target.postMessage({type: 'unreadable', job, turn: sliceTurn, reason: unreadable(error)});
                        slices.cancel();
                        turn = -1; // nothing more of this file
                    }
                    return;
                }
                if (sliceTurn === turn)
                    target.postMessage({type: 'slice', job, turn: sliceTurn, bytes: slice}, [slice]);
            });
        }
        if (slices.asked >= file.size && !ended) {
            ended = true;
            const endTurn = turn;
            posted = posted.then(() => {
                if (endTurn === turn)
                    target.postMessage({type: 'end', job, turn: endTurn});
            });
        }
    };
    const writer = chunkWriter(writable, readOn);
    const reading = (message) => {
        if (message.type === 'taken') {
            if (message.turn !== turn)
                return true; // of a turn given up
            --inWorker;
            showProgress(Math.max(0, Math.min(1, (slices.asked - inWorker * SliceSize) / Math.max(1, file.size))));
        } else if (message.type === 'fromStart') {
            turn = message.turn;
            slices.cancel();
            slices = slicesOf(file);
            inWorker = 0;
            ended = false;
        } else {
            return false;
        }
        readOn();
        return true;
    };
    const done = run({type: 'file', job, size: file.size, options: jobOptions, sink}, writer, reading);
    readOn();
    return done;
}

// The job the controls describe, by the names of the engine's table: each control
// with a data-option is that option, a select or a box by its value, a check box
// given (with its data-value, if any) when checked; one hidden or disabled is left
// at its default.
function options() {
    const job = {};
    for (const control of document.querySelectorAll('[data-option]')) {
        if (control.disabled || control.closest('[hidden]'))
            continue;
        if (control.type !== 'checkbox')
            job[control.dataset.option] = control.value;
        else if (control.checked)
            job[control.dataset.option] = control.dataset.value ?? true;
    }
    return job;
}

// Fills the choices from the engine's table, each at its default; what this build
// of the engine does not cut by is offered disabled.
function fillOptions() {
    for (const option of optionTable) {
        const control = document.querySelector(`[data-option="${option.name}"]`);
        if (!control)
            continue;
        if (option.kind === 'choice') {
            control.replaceChildren(...option.values.map((value) => {
                const item = new Option(value.label, value.name, false, value.name === option.default);
                item.disabled = !value.cuts;
                return item;
            }));
            if (option.values.some((value) => !value.cuts))
                control.title = '此版本只按 UTF-16 单位或字符计数';
        } else if (option.kind === 'flag' && !option.cuts) {
            control.disabled = true;
            control.parentElement.title = '此版本暂不支持';
        }
    }
    showOptions();
}

// The ambiguous width is an option of the display columns' count.
function showOptions() {
    $('ambiguousRow').hidden = $('count').value !== 'columns';
}

// A file's size as a user reads it.
function sizeText(bytes) {
    const units = ['KB', 'MB', 'GB'];
    if (bytes < 1024)
        return `${bytes} 字节`;
    let size = bytes / 1024;
    let unit = 0;
    for (; size >= 1024 && unit < units.length - 1; ++unit)
        size /= 1024;
    return `${size.toFixed(size < 10 ? 1 : 0)} ${units[unit]}`;
}

// An encoding by the name of the engine's encoding option ('gb18030'), as it labels it.
function encodingLabel(name) {
    return optionTable.find((option) => option.name === 'encoding')?.values.find((value) => value.name === name)?.label
        ?? name;
}

// Before 处理, each chosen file shows its size and the encoding it is likely read in:
// the engine's look at its start, as the cut decides.
const LookedAt = 64 << 10;
let looking = Promise.resolve(); // the looks at the files chosen last, which a run waits for

function choose(files) {
    const chosen = Array.from(files);
    chosenFiles = chosen;
    const describe = (file, encoding) => `${file.name}（${sizeText(file.size)}${encoding ? `，可能是 ${encodingLabel(encoding)}` : ''}）`;
    $('chosen').textContent = chosen.map((file) => describe(file)).join('\n');
    if (!worker || chosen.length === 0)
        return;
    looking = looking.then(async () => {
        const seen = [];
        for (const file of chosen) {
            let head;
            try {
                head = await file.slice(0, LookedAt).arrayBuffer();
            } catch (error) {
                seen.push(null); // said when it is cut
                continue;
            }
            seen.push((await run({type: 'look', head, size: file.size}, null)).encoding);
        }
        if (chosenFiles === chosen)
            $('chosen').textContent = chosen.map((file, i) => describe(file, seen[i])).join('\n');
    });
}

function lineCount(text) {
    const breaks = text.match(/\r\n|\r|\n/g);
    const count = breaks ? breaks.length : 0;
    return count + (text.length > 0 && !/[\r\n]$/.test(text) ? 1 : 0);
}

// The text of a result for showing: the whole of a small one, else its first and
// last lines with the number of lines between.
function shownText(done) {
    const label = done.resultEncoding === 'same' ? done.readFrom : Decoders[done.resultEncoding];
    if (done.tail.length === 0)
        return new TextDecoder(label).decode(done.head);
    // The head ends where the page stopped keeping it: a character cut there is left
    // out, not shown as U+FFFD.
    const headText = new TextDecoder(label).decode(done.head, {stream: true});
    const headLines = headText.split(/\r?\n/).slice(0, ShownLines);
    let tail = done.tail;
    if (label.startsWith('utf-16') && done.tailOffset % 2 === 1)
        tail = tail.subarray(1);
    const tailLines = new TextDecoder(label, {ignoreBOM: true}).decode(tail).split(/\r?\n/).slice(1);
    if (tailLines.length > 0 && tailLines[tailLines.length - 1] === '')
        tailLines.pop();
    const lastLines = tailLines.slice(-ShownLines);
    // A line may run on from the head into the tail: then no whole line lies between.
    const between = done.lines - headLines.length - lastLines.length;
    const gap = between > 0 ? `…（中间还有 ${between} 行）…` : '…（中间省略）…';
    return headLines.join('\n') + `\n${gap}\n` + lastLines.join('\n');
}

let running = false; // a run or a save, between setBusy(true) and setBusy(false)

function setBusy(busy) {
    running = busy;
    // Files are chosen between runs: a run shows what it was given.
    $('browse').disabled = busy;
    $('process').disabled = busy;
    $('cancel').disabled = !busy;
    $('save').disabled = busy || results.length === 0;
    $('progress').hidden = !busy;
    $('progress').value = 0;
}

async function process() {
    $('message').textContent = '';
    if (chosenFiles.length === 0 && $('text').value === '') {
        $('message').textContent = '请先选择文件，或在上面输入文本';
        return;
    }
    // Nothing of an earlier run stays shown beside this one's.
    $('result').textContent = '';
    $('records').textContent = '';
    $('lines').textContent = '';
    $('readAs').textContent = '';
    $('summary').replaceChildren();
    results = [];
    // The earlier results go: so do their downloads' hold on them.
    downloads.forEach((url) => URL.revokeObjectURL(url));
    downloads = [];
    const sources = chosenFiles.length > 0 ? chosenFiles.map((file) => ({file, name: file.name + '处理后.txt'}))
                                           : [{text: $('text').value, name: '处理后.txt'}];
    setBusy(true);
    const cancels = cancelled;
    await looking;
    if (cancelled !== cancels)
        return; // cancelled while the files were still being looked at
    worker.postMessage({type: 'clear'}); // the earlier results' files, before the next job
    const jobOptions = options();
    // One line a message, the files it is of named together: a width that is wrong
    // for every file is said once.
    const notes = new Map();
    const note = (message, file) => {
        if (!notes.has(message))
            notes.set(message, []);
        if (file)
            notes.get(message).push(file.name);
    };
    for (const source of sources) {
        const done = source.file ? await runFile(source.file, jobOptions) : await runText(source.text, jobOptions);
        if (done.type === 'cancelled')
            return;
        if (done.type !== 'done') {
            note(done.message, sources.length > 1 ? source.file : null);
            if (sources.length > 1)
                summarize(source.file.name, done.message);
            continue;
        }
        done.resultEncoding = jobOptions['result-encoding'];
        done.name = source.name;
        done.file = source.file;
        done.options = jobOptions;
        if (source.text !== undefined)
            done.records = lineCount(source.text);
        if (done.replaced > 0)
            note(`${done.replaced} 个无效的 UTF-8 序列已读作 U+FFFD`, source.file);
        results.push(done);
        // The encoding a file was read in, as the CLI tells it.
        const readAs = source.file ? `按 ${encodingLabel(done.readFrom)} 读取` : '';
        if (sources.length > 1)
            done.summary = summarize(source.file.name, `${readAs}，总记录:${done.records}，处理完成共:${done.lines}`);
        $('result').dataset.kept = done.kept; // on disk or in memory, for the tests
        $('result').textContent = shownText(done);
        $('records').textContent = '总记录:' + done.records;
        $('lines').textContent = '处理完成共:' + done.lines;
        $('readAs').textContent = readAs;
    }
    $('message').textContent = [...notes].map(([message, files]) => (files.length > 0 ? `${files.join('、')}：` : '') + message)
                                          .join('\n');
    setBusy(false);
}

// The worker is told first, so that it lets go of its file in the private storage
// (a worker ended while it held one leaves the browser complaining), then ended;
// one held up in the engine is ended after a while all the same.
let cancelled = 0; // how many times 取消 was pressed

function cancel() {
    ++cancelled;
    const stopping = worker;
    const keep = saving;
    // Once it has ended, what the cancelled run left goes, removed by the next worker:
    // a file the ended one still held is let go by the browser.
    let stopped = false;
    const stop = () => {
        if (stopped)
            return;
        stopped = true;
        stopping.terminate();
        if (!keep && !running) // a run started since clears before it
            worker.postMessage({type: 'clear'});
    };
    stopping.onmessage = (event) => {
        if (event.data.type === 'cancelled')
            stop();
    };
    stopping.onerror = stop;
    stopping.postMessage({type: 'cancel'});
    setTimeout(stop, 3000);
    if (waiting) {
        const done = waiting;
        waiting = null;
        done.resolve({type: 'cancelled'});
    }
    if (!saving)
        results = [];
    startWorker();
    setBusy(false);
    $('message').textContent = '已取消';
}

// Makes a file's result again, into `writable`, in the encoding the file was read
// in the first time. Returns whether it was made whole.
async function makeAgain(result, writable) {
    setBusy(true);
    const done = await runFile(result.file, {...result.options, encoding: result.readFrom}, writable);
    setBusy(false);
    if (done.type === 'failed')
        $('message').textContent = done.message;
    return done.type === 'done';
}

// Each result through the browser's file-saving interface where it has one, else as
// a download.
// With several files, a line for each: what became of it, and later whether it was
// saved. Returns the line.
function summarize(name, what) {
    const line = document.createElement('li');
    line.textContent = `${name}：${what}`;
    $('summary').append(line);
    return line;
}

// Why a result could not be written, in the user's words.
function writeFailure(error) {
    if (error?.name === 'QuotaExceededError')
        return '空间不足';
    if (error?.name === 'NotAllowedError' || error?.name === 'SecurityError')
        return '没有写入的权限';
    return error?.message || '写入失败';
}

// Writes a result to a file the user chose, whole or not at all: a failure aborts the
// file, says why, and leaves the page as it was. Returns whether it was written.
async function writeResult(result, handle) {
    let writable = null;
    try {
        writable = await handle.createWritable();
        if (result.result) {
            await writable.write(result.result);
        } else if (!await makeAgain(result, writable)) {
            await writable.abort(); // nothing half-made
            return false;
        }
        await writable.close();
        if (result.summary && !result.summary.textContent.endsWith('，已保存'))
            result.summary.textContent += '，已保存';
        // Saved: its copy in the private storage goes; a later 保存 makes it again.
        if (result.kept === 'disk' && result.result) {
            worker.postMessage({type: 'remove', names: [result.result.name]});
            result.result = null;
            result.kept = 'none';
        }
        return true;
    } catch (error) {
        await writable?.abort().catch(() => {});
        $('message').textContent = `无法保存“${result.name}”：${writeFailure(error)}`;
        return false;
    }
}

// Asks for where to save; null when the user closed the dialog. A refusal that is not
// the user's (a browser that allows one dialog per click) is said.
async function pick(ask) {
    try {
        return await ask();
    } catch (error) {
        if (error?.name !== 'AbortError')
            $('message').textContent = `无法打开保存对话框：${error?.message || error}`;
        return null;
    }
}

// Saves the results: several into a folder chosen once, each under its own name as
// the CLI writes it beside its source (Chromium and Edge allow one dialog per click);
// one through the file-saving dialog; else each as a download.
async function save() {
    $('message').textContent = '';
    saving = true;
    try {
        if (results.length > 1 && window.showDirectoryPicker) {
            const folder = await pick(() => window.showDirectoryPicker({mode: 'readwrite'}));
            if (!folder)
                return;
            for (const result of results) {
                let handle;
                try {
                    handle = await folder.getFileHandle(result.name, {create: true});
                } catch (error) {
                    $('message').textContent = `无法保存“${result.name}”：${writeFailure(error)}`;
                    return;
                }
                if (!await writeResult(result, handle))
                    return;
            }
            $('message').textContent = `已保存 ${results.length} 个文件`;
            return;
        }
        for (const result of results) {
            if (window.showSaveFilePicker) {
                const handle = await pick(() => window.showSaveFilePicker({suggestedName: result.name}));
                if (!handle || !await writeResult(result, handle))
                    return;
            } else {
                const link = document.createElement('a');
                link.href = URL.createObjectURL(result.result);
                downloads.push(link.href);
                link.download = result.name;
                document.body.append(link);
                link.click();
                link.remove();
                setTimeout(() => URL.revokeObjectURL(link.href), 60000);
            }
        }
    } finally {
        saving = false;
    }
}

// A tab closed for good takes its results in the private storage with it, where the
// browser lets the worker finish; what it does not is removed by a later tab.
window.addEventListener('pagehide', (event) => {
    if (!event.persisted)
        worker?.postMessage({type: 'clear'});
});
$('browse').addEventListener('click', () => $('files').click());
$('files').addEventListener('change', () => choose($('files').files));
$('text').addEventListener('input', () => choose([]));
$('count').addEventListener('change', showOptions);
$('process').addEventListener('click', process);
$('cancel').addEventListener('click', cancel);
$('save').addEventListener('click', save);
for (const type of ['dragenter', 'dragover'])
    document.addEventListener(type, (event) => {
        event.preventDefault();
        $('drop').classList.add('over');
    });
document.addEventListener('dragleave', () => $('drop').classList.remove('over'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('drop').classList.remove('over');
    if ($('process').disabled)
        return; // a run under way shows the files it was given
    const folders = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry?.())
                                                 .filter((entry) => entry?.isDirectory);
    if (folders.length > 0) {
        $('message').textContent = `“${folders[0].name}”是文件夹：请拖入其中的文本文件`;
        return;
    }
    if (event.dataTransfer.files.length > 0)
        choose(event.dataTransfer.files);
});
$('process').disabled = true; // until the engine is ready
loadEngine();
$('browse').focus();
