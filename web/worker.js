// The page's worker: runs the engine (VellomarEngine, put before this in the same
// function by BundleSite.cmake) on one job at a time. The page reads a file and
// pushes it here in slices; the result goes where the page says as it is made: to a
// file of the page's own private storage where the browser gives one, or else to the
// page in chunks, which keeps them as blobs or writes them to a file the user chose;
// or only what is shown is kept. To cancel, the page ends the worker: nothing
// half-made is shown or saved.
//
// The messages, every one, in the order of a run (the page's client of them is
// page.js's run(), runText() and runFile()):
//   page → worker
//     {type: 'hello', tab}                     answered by 'ready'; `tab` names this tab's results
//     {type: 'clear'}                          removes earlier results' files; no answer
//     {type: 'remove', names}                  removes the named results' files (saved); no answer
//     {type: 'look', head, size}               a chosen file's first bytes: 'looked'
//     {type: 'text', text, options, sink}      a typed text's job: 'done' or 'failed'
//     {type: 'file', job, size, options, sink} a file's job; its slices follow
//     {type: 'slice', job, turn, bytes}        the next slice: 'taken', 'fromStart' or 'failed'
//     {type: 'end', job, turn}                 the file's end: 'done', 'fromStart' or 'failed'
//     {type: 'unreadable', job, turn, reason}  the file could not be read, and why: 'failed'
//     {type: 'cancel'}                         taken before the work queued ahead of it; lets go of
//                                              the job's file: 'cancelled', then the page ends it
//   worker → page
//     {type: 'ready', options}                 the engine's table of options (JobOptions.h)
//     {type: 'looked', encoding}               the encoding the file is likely read in ('gb18030')
//     {type: 'chunk', bytes}                   the next bytes of a result kept by the page
//     {type: 'discard'}                        the text proved blank: drop the chunks so far
//     {type: 'taken', turn}                    a slice is cut: the page may read another
//     {type: 'fromStart', turn}                push the file again from its start, as `turn`
//     {type: 'done', result, kept, size, head, tail, tailOffset, records, lines,
//      replaced, readFrom}                     the job's result and counts
//     {type: 'failed', message}                the job's message, in the user's words
// `options` names a job by the table's option names ({width: '10', count: 'units',
// punctuation: true, …}); `sink` says where the result goes (openSink); `job` numbers a
// file's job and `turn` its passes, so that a slice of an earlier one is passed over.
'use strict';

// What the page shows of a result: the whole of a small one, else its start and end.
const ShownWhole = 2 << 20;
const ShownEnd = 64 << 10;
// The results' files in the page's private storage: `vellomar-result-<tab>_<n>`, of
// the tab that made them (the page's 'hello' names it). A tab holds the lock
// `vellomar-tab-<tab>` for as long as it lives; a file whose tab holds none is
// another tab's left behind, and goes when a tab starts or a run begins. A tab's own
// go when its next run begins, when it is cancelled, and when it is saved or closed.
const ResultPrefix = 'vellomar-result-';
let tab = '';
let cancelling = false; // the page has cancelled the job: the work queued before it is passed over

// A result written to disk as it is made: a file of the origin's private file system,
// written through a synchronous handle, as the engine writes synchronously.
async function diskStore() {
    const folder = await navigator.storage.getDirectory();
    const name = `${ResultPrefix}${tab}_${Date.now()}${Math.random().toString().slice(2)}`;
    const handle = await folder.getFileHandle(name, {create: true});
    const access = await handle.createSyncAccessHandle();
    let size = 0;
    return {
        kept: 'disk',
        append(bytes) {
            access.write(bytes, {at: size});
            size += bytes.length;
        },
        clear() {
            access.truncate(0);
            size = 0;
        },
        async finish() {
            access.flush();
            access.close();
            return handle.getFile();
        },
        // A result that will not be whole: its file goes.
        async abandon() {
            try {
                access.close();
            } catch (error) {
                // closed already
            }
            await removeSoon(folder, name); // the browser may let go of it a moment later
        },
    };
}

async function openStore() {
    try {
        return await diskStore();
    } catch (error) {
        return pageStore(); // no private storage here
    }
}

// Removes a result's file; one that a worker just ended still holds open is let go
// by the browser a moment later, or, on a busy machine, many seconds later: past 2 s
// the tries go on once a second beside the work, for a minute.
async function removeSoon(folder, name, givenUp = () => false) {
    const removed = async () => {
        try {
            await folder.removeEntry(name);
            return true;
        } catch (error) {
            return error?.name === 'NotFoundError';
        }
    };
    for (let tries = 0; tries < 20 && !givenUp(); ++tries) {
        if (await removed())
            return;
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    let later = 60;
    const tryLater = async () => {
        if (!(await removed()) && --later > 0)
            setTimeout(tryLater, 1000);
    };
    setTimeout(tryLater, 1000);
}

// Removes from the private storage the results of tabs that are gone, and with
// `own` this tab's too; `only`, when given, names the files to remove alone.
async function clearStore(own, only = null) {
    try {
        const folder = await navigator.storage.getDirectory();
        const held = new Set(((await navigator.locks?.query())?.held ?? []).map((lock) => lock.name));
        for await (const name of folder.keys()) {
            if (!name.startsWith(ResultPrefix))
                continue;
            const owner = name.slice(ResultPrefix.length).split('_')[0];
            const gone = owner === tab ? own && (!only || only.includes(name)) : !held.has(`vellomar-tab-${owner}`);
            if (gone)
                await removeSoon(folder, name, () => cancelling); // the next worker tries again
        }
    } catch (error) {
        // no private storage here
    }
}

// Where a result goes as it is made: 'disk' keeps it in the page's private storage,
// 'page' posts it to the page in chunks (which keeps them, or writes them to a file
// the user chose), and 'drop' keeps only what is shown.
// The store of the job under way, for a cancel to let go of.
let currentStore = null;

async function openSink(engine, kind) {
    const shown = {size: 0, head: [], headSize: 0, tail: new Uint8Array(0)};
    const store = kind === 'disk' ? await openStore() : kind === 'page' ? pageStore() : null;
    currentStore = store;
    // A write that fails (a full private storage) is kept, not thrown: it would
    // unwind through the engine. The job then fails with it.
    let failure = null;
    engine.vellomarWriteResult = (from, count) => {
        if (failure)
            return;
        const bytes = engine.HEAPU8.subarray(from, from + count);
        try {
            store?.append(bytes);
        } catch (error) {
            failure = error;
            return;
        }
        shown.size += count;
        if (shown.headSize < ShownWhole) {
            const kept = bytes.slice(0, ShownWhole - shown.headSize);
            shown.head.push(kept);
            shown.headSize += kept.length;
        }
        const joined = new Uint8Array(Math.min(ShownEnd, shown.tail.length + bytes.length));
        const fromBytes = Math.min(bytes.length, joined.length);
        joined.set(shown.tail.subarray(shown.tail.length - (joined.length - fromBytes)), 0);
        joined.set(bytes.subarray(bytes.length - fromBytes), joined.length - fromBytes);
        shown.tail = joined;
    };
    engine.vellomarDiscardResult = () => {
        if (failure)
            return;
        try {
            store?.clear();
        } catch (error) {
            failure = error;
        }
        shown.size = 0;
        shown.head = [];
        shown.headSize = 0;
        shown.tail = new Uint8Array(0);
    };
    return {
        // A result that will not be whole: its file goes.
        abandon: async () => store?.abandon?.(),
        // The failure of a write so far, as the job's answer (the result's file
        // removed), or null.
        async failed() {
            if (!failure)
                return null;
            await store?.abandon?.();
            const reason = failure?.name === 'QuotaExceededError' ? '空间不足' : failure?.message || String(failure);
            return {type: 'failed', message: `无法写入处理结果：${reason}`};
        },
        async done() {
            const head = new Uint8Array(shown.headSize);
            let at = 0;
            for (const piece of shown.head) {
                head.set(piece, at);
                at += piece.length;
            }
            return {
                type: 'done',
                result: store ? await store.finish() : null,
                kept: store?.kept ?? 'none',
                size: shown.size,
                head,
                tail: shown.size > shown.headSize ? shown.tail : new Uint8Array(0),
                tailOffset: shown.size - shown.tail.length,
                records: engine._vellomar_records(),
                lines: engine._vellomar_lines(),
                replaced: engine._vellomar_replaced(),
                readFrom: engine.UTF8ToString(engine._vellomar_read_from()),
            };
        },
    };
}

// A result posted to the page as it is made: the page's thread, idle meanwhile,
// makes it into blobs or writes it.
function pageStore() {
    return {
        kept: 'page',
        append(bytes) {
            const chunk = bytes.slice();
            postMessage({type: 'chunk', bytes: chunk}, [chunk.buffer]);
        },
        clear() {
            postMessage({type: 'discard'});
        },
        async finish() {
            return null;
        },
    };
}

const engineReady = VellomarEngine();

function failed(engine) {
    return {type: 'failed', message: engine.UTF8ToString(engine._vellomar_error())};
}

// A string in the engine's memory for the length of `use`.
function withString(engine, text, use) {
    const bytes = new TextEncoder().encode(text + '\0');
    const at = engine._malloc(bytes.length);
    engine.HEAPU8.set(bytes, at);
    try {
        return use(at);
    } finally {
        engine._free(at);
    }
}

// Describes the job to the engine by its options' names (the page's options()):
// true for a flag given, a string for a value. Returns whether the engine took it.
function describe(engine, options) {
    engine._vellomar_new_job();
    for (const [name, value] of Object.entries(options)) {
        const failedHere = withString(engine, name, (nameAt) =>
            withString(engine, String(value), (valueAt) => engine._vellomar_set_option(nameAt, valueAt)));
        if (failedHere)
            return false;
    }
    return true;
}

async function cutText(engine, job) {
    if (!describe(engine, job.options))
        return failed(engine);
    const sink = await openSink(engine, job.sink);
    const text = new TextEncoder().encode(job.text);
    const at = engine._malloc(text.length + 1);
    engine.HEAPU8.set(text, at);
    const failedHere = engine._vellomar_cut_text(at, text.length);
    engine._free(at);
    return failedHere ? failed(engine) : (await sink.failed()) ?? sink.done();
}

// The file's cut under way: the page pushes its slices ('slice' and 'end'), each
// with the number of its job, in turns numbered from 0, one more each time the
// engine asks for the file again from its start; a slice of another job or turn is
// passed over.
let fileCut = null;

async function startFile(engine, job) {
    fileCut = null;
    if (!describe(engine, job.options))
        return failed(engine);
    const sink = await openSink(engine, job.sink);
    if (engine._vellomar_start(job.size))
        return failed(engine);
    fileCut = {sink, job: job.job, turn: 0};
    return null; // the slices follow
}

// Whether a slice or the end is of the file's cut under way, in its current turn.
function isCurrent(message) {
    return fileCut !== null && message.job === fileCut.job && message.turn === fileCut.turn;
}

// What a push or the end answered (WebEngine.cpp's Pushed).
async function pushed(engine, answer, more) {
    if (answer === 1) {
        fileCut = null;
        return failed(engine);
    }
    const writeFailed = await fileCut.sink.failed();
    if (writeFailed) {
        engine._vellomar_unreadable(); // the engine's cut ends here
        fileCut = null;
        return writeFailed;
    }
    if (answer === 2)
        return {type: 'fromStart', turn: ++fileCut.turn};
    if (more)
        return {type: 'taken', turn: fileCut.turn};
    const sink = fileCut.sink;
    fileCut = null;
    return sink.done();
}

async function pushSlice(engine, message) {
    if (!isCurrent(message))
        return null;
    const bytes = new Uint8Array(message.bytes);
    const room = engine._vellomar_slice_room(bytes.length); // the memory may grow: HEAPU8 after
    engine.HEAPU8.set(bytes, room);
    return pushed(engine, engine._vellomar_push(bytes.length), true);
}

async function endFile(engine, message) {
    if (!isCurrent(message))
        return null;
    return pushed(engine, engine._vellomar_end(), false);
}

async function answer(message) {
    const engine = await engineReady;
    switch (message.type) {
    case 'hello':
        tab = message.tab;
        await clearStore(false);
        return {type: 'ready', options: JSON.parse(engine.UTF8ToString(engine._vellomar_options()))};
    case 'clear': // before the next job, which waits for it here
        await clearStore(true);
        return null;
    case 'remove': // saved
        await clearStore(true, message.names);
        return null;
    case 'look': {
        const head = new Uint8Array(message.head);
        const at = engine._malloc(Math.max(1, head.length));
        engine.HEAPU8.set(head, at);
        const encoding = engine.UTF8ToString(engine._vellomar_likely_encoding(at, head.length, message.size));
        engine._free(at);
        return {type: 'looked', encoding};
    }
    case 'text':
        return cutText(engine, message);
    case 'file':
        return startFile(engine, message);
    case 'slice':
        return pushSlice(engine, message);
    case 'end':
        return endFile(engine, message);
    case 'unreadable': // nothing of the file is kept
        if (!isCurrent(message))
            return null;
        engine._vellomar_unreadable();
        await fileCut.sink.abandon();
        fileCut = null;
        return message.reason ? {type: 'failed', message: message.reason} : failed(engine);
    case 'cancel': // between two slices: the job's file closed and removed, then the end
        if (fileCut)
            engine._vellomar_unreadable();
        fileCut = null;
        await currentStore?.abandon?.();
        currentStore = null;
        return {type: 'cancelled'};
    }
    return null;
}

// One message at a time, in order, though some wait for the browser. A cancel passes
// over the work queued before it (the slices read ahead, a removal's tries), so that
// the worker lets go of its file before the page ends it regardless.
let answered = Promise.resolve();
self.onmessage = (event) => {
    const message = event.data;
    cancelling ||= message.type === 'cancel';
    answered = answered.then(() => (cancelling && message.type !== 'cancel' ? null : answer(message))).then((reply) => {
        if (reply)
            postMessage(reply);
    });
};
