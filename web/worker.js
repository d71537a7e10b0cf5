// The page's worker: runs the engine (VellomarEngine, put before this in the same
// function by BundleSite.cmake) on one job at a time. A file is read in slices as the
// engine asks; the result is written as it is made, to a file of the page's own
// private storage on disk where the browser gives one (a page on a host), or else
// kept as blobs, which the browser may keep on disk; the page gets the whole result
// only when it is done. To cancel, the page ends the worker: nothing half-made is
// shown or saved.
'use strict';

// What the page shows of a result: the whole of a small one, else its start and end.
const ShownWhole = 2 << 20;
const ShownEnd = 64 << 10;
// The file is read in pieces of this size: each read is a call to the browser's own
// process, which costs more than the bytes.
const PieceSize = 8 << 20;
// The results' files in the page's private storage, removed when the next run starts.
const ResultPrefix = 'vellomar-result-';

// A result written to disk as it is made: a file of the origin's private file system,
// written through a synchronous handle, as the engine writes synchronously.
async function diskStore() {
    const folder = await navigator.storage.getDirectory();
    const handle = await folder.getFileHandle(`${ResultPrefix}${Date.now()}-${Math.random()}`, {create: true});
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
    };
}

// A result kept as blobs, where the page has no private storage (opened from disk):
// one for each chunk the engine hands over, of about 8 MiB.
function blobStore() {
    let parts = [];
    return {
        kept: 'memory',
        append(bytes) {
            parts.push(new Blob([bytes]));
        },
        clear() {
            parts = [];
        },
        async finish() {
            return new Blob(parts, {type: 'text/plain'});
        },
    };
}

async function openStore() {
    try {
        return await diskStore();
    } catch (error) {
        return blobStore(); // no private storage here
    }
}

// Removes the results of earlier runs from the private storage.
async function clearStore() {
    try {
        const folder = await navigator.storage.getDirectory();
        for await (const name of folder.keys())
            if (name.startsWith(ResultPrefix))
                await folder.removeEntry(name).catch(() => {});
    } catch (error) {
        // no private storage here
    }
}

const engineReady = VellomarEngine();

async function runJob(engine, job) {
    const reader = new FileReaderSync();
    const store = await openStore();
    let size = 0;
    let head = [];
    let headSize = 0;
    let tail = new Uint8Array(0);
    let lastReport = 0;

    let piece = new Uint8Array(0); // of the file, from pieceOffset on
    let pieceOffset = 0;
    engine.vellomarReadSource = (offset, to, wanted) => {
        try {
            if (offset < pieceOffset || offset + wanted > pieceOffset + piece.length) {
                pieceOffset = offset;
                piece = new Uint8Array(reader.readAsArrayBuffer(
                    job.file.slice(offset, offset + Math.max(wanted, PieceSize))));
            }
            const bytes = piece.subarray(offset - pieceOffset, offset - pieceOffset + wanted);
            engine.HEAPU8.set(bytes, to);
            return bytes.length;
        } catch (error) {
            return -1;
        }
    };
    engine.vellomarWriteResult = (from, count) => {
        const bytes = engine.HEAPU8.subarray(from, from + count);
        store.append(bytes);
        size += count;
        if (headSize < ShownWhole) {
            const kept = bytes.slice(0, ShownWhole - headSize);
            head.push(kept);
            headSize += kept.length;
        }
        const joined = new Uint8Array(Math.min(ShownEnd, tail.length + bytes.length));
        const fromBytes = Math.min(bytes.length, joined.length);
        joined.set(tail.subarray(tail.length - (joined.length - fromBytes)), 0);
        joined.set(bytes.subarray(bytes.length - fromBytes), joined.length - fromBytes);
        tail = joined;
    };
    engine.vellomarDiscardResult = () => {
        store.clear();
        size = 0;
        head = [];
        headSize = 0;
        tail = new Uint8Array(0);
    };
    engine.vellomarProgress = (done, total) => {
        const now = Date.now();
        if (now - lastReport >= 100) {
            lastReport = now;
            postMessage({type: 'progress', done, total});
        }
    };

    const o = job.options;
    const widthText = new TextEncoder().encode(o.width + '\0');
    const widthAt = engine._malloc(widthText.length);
    engine.HEAPU8.set(widthText, widthAt);
    const width = engine._vellomar_parse_width(widthAt);
    engine._free(widthAt);
    if (Number.isNaN(width))
        return {type: 'failed', message: engine.UTF8ToString(engine._vellomar_error())};
    let failed;
    if (job.file) {
        failed = engine._vellomar_cut_file(job.file.size, width, o.count, o.punctuation, o.ambiguousWide,
                                           o.paragraphs, o.indent, o.readAs, o.resultEncoding, o.lineEnd);
    } else {
        const text = new TextEncoder().encode(job.text);
        const at = engine._malloc(text.length + 1);
        engine.HEAPU8.set(text, at);
        failed = engine._vellomar_cut_text(at, text.length, width, o.count, o.punctuation, o.ambiguousWide,
                                           o.paragraphs, o.indent, o.resultEncoding, o.lineEnd);
        engine._free(at);
    }
    if (failed)
        return {type: 'failed', message: engine.UTF8ToString(engine._vellomar_error())};
    const result = await store.finish();
    const shown = new Uint8Array(headSize);
    let at = 0;
    for (const piece of head) {
        shown.set(piece, at);
        at += piece.length;
    }
    return {
        type: 'done',
        result,
        kept: store.kept,
        size,
        head: shown,
        tail: size > headSize ? tail : new Uint8Array(0),
        tailOffset: size - tail.length,
        records: engine._vellomar_records(),
        lines: engine._vellomar_lines(),
        replaced: engine._vellomar_replaced(),
        readFrom: engine._vellomar_read_from(),
    };
}

self.onmessage = async (event) => {
    const engine = await engineReady;
    if (event.data.type === 'hello') {
        postMessage({type: 'ready', measures: engine._vellomar_measures() === 1});
    } else if (event.data.type === 'clear') {
        await clearStore();
        postMessage({type: 'cleared'});
    } else {
        postMessage(await runJob(engine, event.data));
    }
};
