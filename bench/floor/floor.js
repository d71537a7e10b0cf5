// The browser's floor for the page (bench/web.sh): all that the page does with a file
// but cut it. It reads the chosen file in the page's slices, a few ahead, and hands
// them to a worker, which makes as many bytes as the page's result has (?bytes=N) and
// keeps them as the page does: on a host, in a file of the private storage written as
// they come; opened from disk, in chunks posted back and kept as blobs. 保存 downloads
// them as the page does.
'use strict';

const SliceSize = 8 << 20; // as page.js reads
const SlicesAhead = 4;
const resultSize = Number(new URLSearchParams(location.search).get('bytes'));
const $ = (id) => document.getElementById(id);

function floorWorker() {
    let job = null;
    const answer = async (message) => {
        if (message.type === 'start') {
            job = {total: message.total, size: message.size, read: 0, written: 0, access: null, handle: null};
            if (message.disk) {
                const folder = await navigator.storage.getDirectory();
                job.handle = await folder.getFileHandle('vellomar-floor', {create: true});
                job.access = await job.handle.createSyncAccessHandle();
                job.access.truncate(0);
            }
            return null;
        }
        if (message.type === 'slice') {
            // This slice's share of the result, made from its bytes as the engine makes
            // its chunks.
            const bytes = new Uint8Array(message.bytes);
            job.read += bytes.length;
            const count = Math.round(job.total * (job.read / Math.max(1, job.size))) - job.written;
            const out = new Uint8Array(count);
            out.set(bytes.subarray(0, Math.min(count, bytes.length)));
            if (job.access)
                job.access.write(out, {at: job.written});
            else
                postMessage({type: 'chunk', bytes: out}, [out.buffer]);
            job.written += count;
            return {type: 'taken'};
        }
        // the end
        if (!job.access)
            return {type: 'done', file: null};
        job.access.flush();
        job.access.close();
        return {type: 'done', file: await job.handle.getFile()};
    };
    let answered = Promise.resolve();
    self.onmessage = (event) => {
        answered = answered.then(() => answer(event.data)).then((reply) => reply && postMessage(reply));
    };
}

const worker = new Worker(URL.createObjectURL(new Blob([`(${floorWorker})()`], {type: 'text/javascript'})));
let result = null;

async function process() {
    $('process').disabled = true;
    const file = $('files').files[0];
    const disk = location.protocol !== 'file:';
    const parts = [];
    let next = 0;
    let inWorker = 0;
    let ended = false;
    let posted = Promise.resolve();
    const done = new Promise((resolve) => {
        const readOn = () => {
            while (inWorker < SlicesAhead && next < file.size) {
                const bytes = file.slice(next, next + SliceSize).arrayBuffer();
                next += SliceSize;
                ++inWorker;
                posted = posted.then(async () => {
                    const slice = await bytes;
                    worker.postMessage({type: 'slice', bytes: slice}, [slice]);
                });
            }
            if (next >= file.size && !ended) {
                ended = true;
                posted = posted.then(() => worker.postMessage({type: 'end'}));
            }
        };
        worker.onmessage = ({data}) => {
            if (data.type === 'chunk') {
                parts.push(new Blob([data.bytes]));
            } else if (data.type === 'taken') {
                --inWorker;
                readOn();
            } else {
                resolve(data.file ?? new Blob(parts, {type: 'text/plain'}));
            }
        };
        worker.postMessage({type: 'start', total: resultSize, size: file.size, disk});
        readOn();
    });
    result = {blob: await done, name: `${file.name}处理后.txt`};
    $('process').disabled = false;
    $('save').disabled = false;
}

function save() {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(result.blob);
    link.download = result.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

$('process').addEventListener('click', process);
$('save').addEventListener('click', save);
