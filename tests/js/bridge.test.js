// Tests of the page bridge script (app/www/brisel.js) in a small fake window, driven with the
// native texts of tests/fixtures/bridge-contract.json.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const root = path.join(__dirname, '..', '..');
const source = fs.readFileSync(path.join(root, 'app', 'www', 'brisel.js'), 'utf8');
const contract = JSON.parse(fs.readFileSync(path.join(root, 'tests', 'fixtures', 'bridge-contract.json'), 'utf8'));
// The older web view's page navigates here when it has queued commands.
const trigger = contract.channels.commandUrl;

// Message channels of the pages, closed at the end so that they do not keep the process alive.
const openChannels = [];
test.after(() => { for (const channel of openChannels) channel.port1.close(); });

// A page with the bridge script loaded. Timers run only when the test flushes them.
function makePage({ newerEngine = false, readyState = 'complete', randomCounter = false, tasks = false } = {}) {
    const page = { posted: [], navigations: [], logs: [], timers: [] };
    const listeners = {};
    const document = {
        readyState,
        documentElement: { appendChild() {} },
        createElement(tag) {
            const element = { tagName: tag, style: {} };
            Object.defineProperty(element, 'src', { set(url) { page.navigations.push(url); } });
            return element;
        },
        createEvent() {
            return { initEvent(type) { this.type = type; } };
        },
        addEventListener(type, listener) {
            (listeners[type] = listeners[type] || []).push(listener);
        },
        removeEventListener(type, listener) {
            listeners[type] = (listeners[type] || []).filter((l) => l !== listener);
        },
        dispatchEvent(event) {
            for (const listener of (listeners[event.type] || []).slice()) listener.call(document, event);
            return true;
        },
    };
    const window = {
        document,
        console: { log: (message) => { page.logs.push(String(message)); } },
        setTimeout: (fn) => { page.timers.push(fn); },
        btoa,
        atob,
    };
    // Node's own message channel: real tasks, with the microtasks of each run before the next.
    if (tasks) {
        window.MessageChannel = function () {
            const channel = new MessageChannel();
            openChannels.push(channel);
            return channel;
        };
    }
    // The native side reads a message as JSON (a nested ArrayBuffer, for one, reads as {}).
    const postMessage = (message) => { page.posted.push(JSON.parse(JSON.stringify(message))); };
    if (newerEngine) window.webkit = { messageHandlers: { [contract.channels.messageHandler]: { postMessage } } };
    window.window = window;
    vm.createContext(window);
    // The callback counter starts at 0, so a service's first id is its name followed by 1.
    if (!randomCounter) vm.runInContext('Math.random = function () { return 0; };', window);
    vm.runInContext(source, window, { filename: 'brisel.js' });

    page.run = (code) => vm.runInContext(code, window);
    page.flushTimers = () => {
        while (page.timers.length) page.timers.shift()();
    };
    page.documentParsed = () => document.dispatchEvent({ type: 'DOMContentLoaded' });
    page.document = document;
    // A contract value made in the page's realm: {"$bytes": [...]} becomes an ArrayBuffer.
    page.value = (value) => {
        if (Array.isArray(value)) return page.run('[]').concat(value.map(page.value));
        if (value && typeof value === 'object') {
            if (value.$bytes) return new (page.run('Uint8Array'))(value.$bytes).buffer;
            const object = page.run('({})');
            for (const key of Object.keys(value)) object[key] = page.value(value[key]);
            return object;
        }
        return value;
    };
    page.exec = (...args) => page.run('brisel').exec(...args);
    return page;
}

// A page value in plain form for comparison: ArrayBuffers become {"$bytes": [...]}.
function plain(value) {
    if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') return { $bytes: Array.from(new Uint8Array(value)) };
    if (Array.isArray(value)) return Array.from(value, plain);
    if (value && typeof value === 'object') {
        const out = {};
        for (const key of Object.keys(value)) out[key] = plain(value[key]);
        return out;
    }
    return value;
}

// Fills a native format text ("%@" and "%d" in order), as the native side does.
function fill(format, ...values) {
    let i = 0;
    return format.replace(/%[@d]/g, () => String(values[i++]));
}

function answer(callbackId, status, messageJson, keep) {
    return fill(contract.scripts.answer, callbackId, status, messageJson, keep ? 1 : 0, 0);
}

function batch(...answers) {
    return fill(contract.scripts.answerBatch, answers.map((text) => text + ';').join(''));
}

// Lets the page's tasks run (each message-channel task and the microtasks it leaves).
async function runTasks() {
    for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
}

function recorder() {
    const calls = [];
    const make = (kind) => function () { calls.push({ kind, args: Array.from(arguments).map(plain) }); };
    return { calls, success: make('success'), fail: make('fail') };
}

test('answers of every kind reach the right callback, kept or not', () => {
    for (const row of contract.answers) {
        const page = makePage({ newerEngine: true });
        const callbacks = recorder();
        const service = row.callbackId ? row.callbackId.replace(/1$/, '') : 'Echo';
        page.exec(callbacks.success, callbacks.fail, service, 'act', []);
        if (row.callbackId) assert.equal(page.posted[0][0], row.callbackId, row.name);

        assert.equal(page.run(row.script), undefined, row.name);
        const expected = row.page.callback === 'none' ? [] : [{ kind: row.page.callback, args: row.page.args }];
        assert.deepEqual(callbacks.calls, expected, row.name);

        if (row.page.keptRegistered === null) continue;
        callbacks.calls.length = 0;
        page.run(answer(page.posted[0][0], 1, '"probe"', false));
        assert.deepEqual(callbacks.calls, row.page.keptRegistered ? [{ kind: 'success', args: ['probe'] }] : [], row.name);
    }
});

test('commands go out as the native side reads them, with both engines', () => {
    for (const row of contract.commands) {
        const newer = makePage({ newerEngine: true });
        newer.exec(() => {}, null, row.exec.service, row.exec.action, newer.value(row.exec.args));
        assert.deepEqual(newer.posted, [row.sent], row.name);

        const older = makePage();
        older.exec(() => {}, null, row.exec.service, row.exec.action, older.value(row.exec.args));
        assert.deepEqual(JSON.parse(older.run(contract.scripts.fetch)), [row.sent], row.name);
    }
    // A typed array sends its own bytes, not the whole buffer behind it.
    const page = makePage({ newerEngine: true });
    page.exec(null, null, 'File', 'write', [page.run('new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4)'),
        page.run('new DataView(new Uint8Array([7, 255]).buffer, 1)')]);
    assert.deepEqual(page.posted[0][3], [{ BRSType: 'ArrayBuffer', data: 'AQID' }, { BRSType: 'ArrayBuffer', data: '/w==' }]);
});

test('byte buffers of any length cross in both directions, around the pieces the script works in', () => {
    // Sizes at the script's piece boundaries (0x6000 bytes out, 0x8000 characters in) and between.
    for (const size of [0, 1, 2, 3, 0x5fff, 0x6000, 0x6001, 0x8000 * 3 / 4 + 1, 0x12000 + 2]) {
        const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
        const base64 = Buffer.from(bytes).toString('base64');
        const page = makePage({ newerEngine: true });
        const callbacks = recorder();
        page.exec(callbacks.success, null, 'File', 'write', [page.value({ $bytes: Array.from(bytes) })]);
        assert.equal(page.posted[0][3][0].data, base64, `${size} bytes out`);

        page.run(answer('File1', 1, JSON.stringify({ BRSType: 'ArrayBuffer', data: base64 }), false));
        assert.deepEqual(callbacks.calls, [{ kind: 'success', args: [{ $bytes: Array.from(bytes) }] }], `${size} bytes in`);
    }
    // Text with white space in it reads as atob reads it.
    const page = makePage({ newerEngine: true });
    const callbacks = recorder();
    page.exec(callbacks.success, null, 'File', 'read', []);
    page.run(answer('File1', 1, JSON.stringify({ BRSType: 'ArrayBuffer', data: 'AQID\n/w==' }), false));
    assert.deepEqual(callbacks.calls, [{ kind: 'success', args: [{ $bytes: [1, 2, 3, 255] }] }]);
});

test('callback ids are the service name and a counter, fit for the native check', () => {
    const page = makePage({ newerEngine: true });
    const ids = () => page.posted.map((command) => command[0]);
    page.exec(() => {}, null, 'InAppBrowser', 'open', []);
    page.exec(null, () => {}, 'InAppBrowser', 'open', []);
    page.exec(null, null, 'Vibration', 'vibrate', [100]);
    page.exec(() => {}, null, 'my plugin/"x\'', 'go', []);
    page.exec(() => {}, null, 'S'.repeat(200), 'go', []);
    assert.deepEqual(ids().slice(0, 4), ['InAppBrowser1', 'InAppBrowser2', 'INVALID', 'my_plugin__x_3']);
    for (const id of ids()) assert.match(id, /^[A-Za-z0-9._-]{1,100}$/);

    const random = makePage({ newerEngine: true, randomCounter: true });
    random.exec(() => {}, null, 'InAppBrowser', 'open', []);
    assert.match(random.posted[0][0], /^InAppBrowser\d{1,10}$/);
});

test('older engine: one trigger per burst, and a fetch takes and clears the queue', () => {
    const page = makePage();
    page.exec(() => {}, null, 'Echo', 'a', [1]);
    page.exec(null, null, 'Echo', 'b', [2]);
    page.exec(null, null, 'Echo', 'c', [3]);
    assert.deepEqual(page.navigations, [trigger]);

    assert.deepEqual(JSON.parse(page.run(contract.scripts.fetch)), [
        ['Echo1', 'Echo', 'a', [1]], ['INVALID', 'Echo', 'b', [2]], ['INVALID', 'Echo', 'c', [3]],
    ]);
    assert.equal(page.run(contract.scripts.fetch), '');

    page.exec(null, null, 'Echo', 'd', []);
    assert.deepEqual(page.navigations, [trigger, trigger]);
});

test('a call made inside a callback is returned by the answer, without a trigger', () => {
    const page = makePage();
    const seen = [];
    page.exec((value) => {
        seen.push(value);
        page.exec(null, null, 'Echo', 'chained', [value]);
        throw new Error('page bug');
    }, null, 'Echo', 'first', []);
    page.exec((value) => seen.push(value), null, 'Echo', 'quiet', []);
    page.run(contract.scripts.fetch);

    const returned = page.run(answer('Echo1', 1, '"x"', false));
    assert.deepEqual(JSON.parse(returned), [['INVALID', 'Echo', 'chained', ['x']]]);
    assert.deepEqual(page.navigations, [trigger]);
    assert.deepEqual(page.logs, ['Error in Success callbackId: Echo1: Error: page bug']);
    assert.equal(page.run(contract.scripts.fetch), '');

    assert.equal(page.run(answer('Echo2', 1, '"y"', false)), undefined);
    assert.deepEqual(seen, ['x', 'y']);
});

test('evaluations return what the page queued meanwhile', () => {
    for (const row of contract.evaluations) {
        const page = makePage();
        const result = page.run(row.script);
        if (row.page.returns === null) assert.equal(result, undefined, row.name);
        else assert.deepEqual(JSON.parse(result), row.page.returns, row.name);
        assert.deepEqual(page.logs, row.page.consoleLog, row.name);
        assert.deepEqual(page.navigations, [], row.name);
    }
    // When the evaluated code throws after queuing a command, a trigger still sends it.
    const page = makePage();
    page.run(fill(contract.scripts.evalWrapper, "brisel.exec(null, null, 'Echo', 'a', []); throw 'boom';"));
    assert.deepEqual(page.logs, ['exception nativeEvalAndFetch : boom']);
    assert.deepEqual(page.navigations, [trigger]);
    assert.deepEqual(JSON.parse(page.run(contract.scripts.fetch)), [['INVALID', 'Echo', 'a', []]]);
});

test('newer engine: commands are posted at once, even inside a callback', () => {
    const page = makePage({ newerEngine: true });
    page.exec(() => page.exec(null, null, 'Echo', 'chained', []), null, 'Echo', 'first', []);
    assert.equal(page.run(answer('Echo1', 1, 'null', false)), undefined);
    assert.deepEqual(page.posted.map((command) => command[2]), ['first', 'chained']);
    assert.deepEqual(page.navigations, []);
});

test('deviceready fires once the document is parsed and stays fired', () => {
    const page = makePage({ readyState: 'loading' });
    const calls = [];
    page.document.addEventListener('deviceready', (event) => calls.push(['early', event.type]));
    page.document.addEventListener('deviceready', () => { throw new Error('listener bug'); });
    page.flushTimers();
    assert.deepEqual(calls, []);

    page.documentParsed();
    page.flushTimers();
    assert.deepEqual(calls, [['early', 'deviceready']]);
    assert.equal(page.logs.length, 1);

    page.document.addEventListener('deviceready', (event) => calls.push(['late', event.type]));
    const removed = () => calls.push(['removed']);
    page.document.addEventListener('deviceready', removed);
    page.document.removeEventListener('deviceready', removed);
    assert.equal(calls.length, 1, 'a late listener is called asynchronously');
    page.flushTimers();
    assert.deepEqual(calls, [['early', 'deviceready'], ['late', 'deviceready']]);

    // A document that was already parsed when the script ran.
    const parsed = makePage();
    let fired = 0;
    parsed.document.addEventListener('deviceready', () => fired++);
    parsed.flushTimers();
    parsed.flushTimers();
    assert.equal(fired, 1);
});

test('fireDocumentEvent runs the listeners before it returns', () => {
    const page = makePage();
    const events = [];
    page.document.addEventListener('pause', (event) => events.push(event.type));
    page.document.addEventListener('resume', (event) => events.push(event.type + ':' + event.detail));
    page.run(fill(contract.scripts.event, 'pause', ', null, true'));
    assert.deepEqual(events, ['pause']);
    page.run("brisel.fireDocumentEvent('resume', {detail: 'x'})");
    assert.deepEqual(events, ['pause', 'resume:x']);
    assert.throws(() => page.run("brisel.require('brisel/nothing')"));
});

test('answers that travel together run each as a task of its own, in order', async () => {
    const page = makePage({ newerEngine: true, tasks: true });
    const events = [];
    const Promise_ = page.run('Promise');
    page.exec((value) => {
        events.push('first ' + value);
        Promise_.resolve().then(() => events.push('first, microtask')).then(() => events.push('first, microtask 2'));
        throw new Error('page bug');
    }, null, 'Echo', 'a', []);
    page.exec((value) => events.push('second ' + value), null, 'Echo', 'b', []);
    page.exec(null, (value) => events.push('third failed ' + value), 'Echo', 'c', []);

    const returned = page.run(batch(answer('Echo1', 1, '"x"', false), answer('Echo2', 1, '"y"', false),
        answer('Echo3', 2, '"z"', false)));
    assert.equal(returned, undefined);
    assert.deepEqual(events, [], 'nothing runs inside the evaluation');
    // An answer and a wrapped script that come meanwhile wait behind them.
    page.exec((value) => events.push('later ' + value), null, 'Echo', 'd', []);
    page.run(answer('Echo4', 1, '"w"', false));
    page.run(fill(contract.scripts.evalWrapper, "window.console.log('wrapped'); throw 'boom';"));
    assert.deepEqual(page.logs, []);

    await runTasks();
    assert.deepEqual(events, ['first x', 'first, microtask', 'first, microtask 2', 'second y', 'third failed z', 'later w']);
    assert.deepEqual(page.logs, ['Error in Success callbackId: Echo1: Error: page bug', 'wrapped',
        'exception nativeEvalAndFetch : boom']);

    // Once nothing waits, answers run inside their evaluation again.
    page.exec((value) => events.push('now ' + value), null, 'Echo', 'e', []);
    page.run(answer('Echo5', 1, '"v"', false));
    assert.equal(events[events.length - 1], 'now v');
});

test('every kind of answer arrives the same when answers travel together', async () => {
    for (const row of contract.answers) {
        const page = makePage({ newerEngine: true, tasks: true });
        const callbacks = recorder();
        const service = row.callbackId ? row.callbackId.replace(/1$/, '') : 'Echo';
        page.exec(callbacks.success, callbacks.fail, service, 'act', []);
        const probe = recorder();
        page.exec(probe.success, null, 'Probe', 'act', []);

        page.run(batch(row.script, answer('Probe2', 1, '"probe"', false)));
        await runTasks();
        const expected = row.page.callback === 'none' ? [] : [{ kind: row.page.callback, args: row.page.args }];
        assert.deepEqual(callbacks.calls, expected, row.name);
        assert.deepEqual(probe.calls, [{ kind: 'success', args: ['probe'] }], row.name);

        if (row.page.keptRegistered === null) continue;
        callbacks.calls.length = 0;
        page.run(answer(page.posted[0][0], 1, '"again"', false));
        assert.deepEqual(callbacks.calls, row.page.keptRegistered ? [{ kind: 'success', args: ['again'] }] : [], row.name);
    }
});

test('older engine: commands sent by answers that travelled together go out with a trigger', async () => {
    const page = makePage({ tasks: true });
    page.exec((value) => page.exec(null, null, 'Echo', 'chained', [value]), null, 'Echo', 'a', []);
    page.exec(null, null, 'Echo', 'b', []);
    page.run(contract.scripts.fetch);
    page.exec(null, null, 'Echo', 'waiting', []);
    // Commands that already waited come back with the evaluation; later ones get a trigger.
    assert.deepEqual(JSON.parse(page.run(batch(answer('Echo1', 1, '"x"', false), answer('Echo1', 1, '"y"', false)))),
        [['INVALID', 'Echo', 'waiting', []]]);
    await runTasks();
    assert.deepEqual(page.navigations, [trigger, trigger]);
    assert.deepEqual(JSON.parse(page.run(contract.scripts.fetch)), [['INVALID', 'Echo', 'chained', ['x']]]);
});
