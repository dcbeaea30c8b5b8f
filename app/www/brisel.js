/*
 * The page side of the native command bridge. Load it before any script that uses `brisel`.
 *
 * Page API:
 *   brisel.exec(success, fail, service, action, args)  sends one command to a native plugin
 *   document.addEventListener('deviceready', fn)        the bridge is ready (see below)
 *
 * What the native side calls (each one line, evaluated in the page):
 *   brisel.require('brisel/exec').nativeCallback(id, status, message, keep, 0)
 *   brisel.require('brisel/exec').nativeCallbacks(function(){<answers, each as above>;})
 *   brisel.require('brisel/exec').nativeEvalAndFetch(fn)
 *   brisel.require('brisel/exec').nativeFetchMessages()
 *   brisel.fireDocumentEvent(type, data, noDetach)
 *
 * A command is [callbackId, service, action, args]. With the newer engine (a script message
 * handler "brisel") it is posted at once. Otherwise it waits in the queue below, and a hidden
 * frame navigates to "vek://ready" to make the native side fetch the queue; one such trigger at a
 * time is enough, because a fetch takes every waiting command. While native code is evaluating in
 * the page (an answer, or a wrapped script), no trigger is started: the evaluation returns the
 * waiting commands as one JSON text, and the native side runs that text at once.
 *
 * Answers that travel together (nativeCallbacks) are delivered as if each had been evaluated on
 * its own: each runs as a task of its own, in order, so the microtasks of one run before the next
 * and a callback that throws stops none of the others. Answers that come while such answers still
 * wait are delivered behind them, so that answers always reach the page in the order sent.
 *
 * "deviceready" fires once, asynchronously, after this script ran and the document has been
 * parsed (DOMContentLoaded, or at once if that already happened). It is sticky: a listener added
 * later is still called, asynchronously.
 *
 * Written in ES5 so that older engines run it.
 */
(function (window) {
    'use strict';

    var document = window.document;

    // ---- Base64 of byte buffers ----

    // The engine's own typed-array Base64 where it has one; else btoa and atob over pieces, so
    // that no text as long as the whole buffer is built one character at a time.
    var nativeBase64 = typeof Uint8Array.prototype.toBase64 === 'function' &&
        typeof Uint8Array.fromBase64 === 'function';
    // A multiple of 3 bytes, so that the pieces' Base64 texts join without padding in between;
    // String.fromCharCode takes its bytes as arguments, so stay far below the engines' limits.
    var ENCODE_PIECE = 0x6000;
    // A multiple of 4 characters: each piece decodes on its own.
    var DECODE_PIECE = 0x8000;

    function bytesToBase64(bytes) {
        if (nativeBase64) return bytes.toBase64();
        var pieces = [];
        for (var i = 0; i < bytes.length; i += ENCODE_PIECE) {
            pieces.push(window.btoa(String.fromCharCode.apply(null, bytes.subarray(i, i + ENCODE_PIECE))));
        }
        return pieces.join('');
    }

    function base64ToArrayBuffer(text) {
        if (nativeBase64) return Uint8Array.fromBase64(text).buffer;
        var binary;
        // White space or a stray character would shift the pieces: such a text is read whole.
        if (/[^A-Za-z0-9+\/=]/.test(text)) {
            binary = window.atob(text);
            return piecesToBuffer([binary], binary.length);
        }
        var pieces = [], length = 0;
        for (var i = 0; i < text.length; i += DECODE_PIECE) {
            binary = window.atob(text.substring(i, i + DECODE_PIECE));
            pieces.push(binary);
            length += binary.length;
        }
        return piecesToBuffer(pieces, length);
    }

    function piecesToBuffer(pieces, length) {
        var bytes = new Uint8Array(length), at = 0;
        for (var i = 0; i < pieces.length; i++) {
            var piece = pieces[i];
            for (var j = 0; j < piece.length; j++) bytes[at++] = piece.charCodeAt(j);
        }
        return bytes.buffer;
    }

    // ---- Typed values across the bridge ----

    // Tested by tag rather than instanceof, so buffers made in another frame count too.
    function isArrayBuffer(value) {
        return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
    }

    function isByteView(value) {
        return typeof ArrayBuffer.isView === 'function' && ArrayBuffer.isView(value);
    }

    // Top-level ArrayBuffers and typed arrays (their own bytes only) become byte-buffer objects.
    function massageArgsJsToNative(args) {
        if (!args) return [];
        var out = [];
        for (var i = 0; i < args.length; i++) {
            var arg = args[i];
            if (isArrayBuffer(arg)) {
                arg = { BRSType: 'ArrayBuffer', data: bytesToBase64(new Uint8Array(arg)) };
            } else if (isByteView(arg)) {
                arg = { BRSType: 'ArrayBuffer',
                        data: bytesToBase64(new Uint8Array(arg.buffer, arg.byteOffset, arg.byteLength)) };
            }
            out.push(arg);
        }
        return out;
    }

    function isTyped(message, type) {
        return message !== null && typeof message === 'object' && message.BRSType === type;
    }

    // The arguments a callback receives: the parts of a multipart answer, else the one message.
    function massageMessageNativeToJs(message) {
        if (isTyped(message, 'ArrayBuffer')) return [base64ToArrayBuffer(message.data)];
        if (isTyped(message, 'MultiPart')) {
            var parts = [];
            for (var i = 0; i < message.messages.length; i++) {
                var part = message.messages[i];
                parts.push(isTyped(part, 'ArrayBuffer') ? base64ToArrayBuffer(part.data) : part);
            }
            return parts;
        }
        return [message];
    }

    // ---- Commands and callbacks ----

    var STATUS_NO_RESULT = 0;
    var STATUS_OK = 1;

    var callbacks = {};
    // Starts at a random point so that a late answer meant for an earlier page (same ids, new
    // page after a reload) does not reach a new callback; stays within ten digits for ages.
    var callbackCounter = Math.floor(Math.random() * 1000000000);
    var commandQueue = [];       // JSON texts of waiting commands, oldest first
    var triggerPending = false;  // a "vek" navigation was started and its fetch has not come yet
    var nativeEvalDepth = 0;     // > 0 while native code is evaluating in the page
    var triggerFrame = null;

    var idPrefixes = {};          // service name -> the callback id prefix made from it
    var handler;                  // the "brisel" script message handler; null when there is none

    // Callback ids allow letters, digits, ".", "_" and "-", at most 100 characters: anything else
    // in a service name is replaced, and long names are cut, so that answers are never refused.
    function callbackIdFor(service) {
        var key = '$' + service;  // never an inherited property name
        var prefix = idPrefixes[key];
        if (prefix === undefined) {
            prefix = idPrefixes[key] = String(service).replace(/[^A-Za-z0-9._-]/g, '_').substring(0, 90);
        }
        return prefix + (++callbackCounter);
    }

    // The handler object stays the same for the life of the page: looked up once.
    function messageHandler() {
        if (handler === undefined) {
            var webkit = window.webkit;
            handler = (webkit && webkit.messageHandlers && webkit.messageHandlers.brisel) || null;
        }
        return handler;
    }

    function startTrigger() {
        if (triggerPending) return;
        triggerPending = true;
        if (triggerFrame) {
            triggerFrame.src = 'vek://ready';
            return;
        }
        // The address is given before the frame joins the document, so that the frame's first
        // navigation is the trigger itself (never an empty document the native side would see).
        triggerFrame = document.createElement('iframe');
        triggerFrame.style.display = 'none';
        triggerFrame.src = 'vek://ready';
        document.documentElement.appendChild(triggerFrame);
    }

    // The waiting commands as one JSON array text, removed from the queue; '' when none wait.
    function takeQueue() {
        if (commandQueue.length === 0) return '';
        var text = '[' + commandQueue.join(',') + ']';
        commandQueue = [];
        return text;
    }

    function exec(success, fail, service, action, args) {
        var callbackId = 'INVALID';
        if (success || fail) {
            callbackId = callbackIdFor(service);
            callbacks[callbackId] = { success: success, fail: fail };
        }
        var command = [callbackId, service, action, massageArgsJsToNative(args)];
        if (messageHandler()) {
            handler.postMessage(command);
            return;
        }
        commandQueue.push(JSON.stringify(command));
        if (nativeEvalDepth === 0) startTrigger();
    }

    // Native code's evaluation begins: commands sent until it ends are returned by it.
    function beginNativeEvaluation() {
        nativeEvalDepth++;
    }

    // Ends it and gives what it returns: the commands queued meanwhile, or nothing. When the
    // evaluation threw (finished false), the exception goes on to the native side's wrapper and the
    // waiting commands are sent with a trigger instead.
    function endNativeEvaluation(finished) {
        nativeEvalDepth--;
        if (nativeEvalDepth > 0) return undefined;
        if (!finished) {
            if (commandQueue.length > 0) startTrigger();
            return undefined;
        }
        return takeQueue() || undefined;
    }

    // Calls a function of the page; an exception it throws is logged and stops nothing else
    // (the other listeners, the other answers, the commands to return to native code).
    function callPage(what, fn, self, args) {
        try {
            fn.apply(self, args);
        } catch (e) {
            window.console.log('Error in ' + what + ': ' + e);
        }
    }

    // status 1 calls success, 0 (no result) calls nothing, any other status calls fail. The last
    // argument (always 0) is not used.
    function deliver(callbackId, status, message, keepCallback) {
        if (!Object.prototype.hasOwnProperty.call(callbacks, callbackId)) return;
        var callback = callbacks[callbackId];
        if (!keepCallback) delete callbacks[callbackId];
        if (status === STATUS_NO_RESULT) return;
        var ok = status === STATUS_OK;
        var fn = ok ? callback.success : callback.fail;
        if (!fn) return;
        // Not through callPage: the text of the log line is made only when a callback throws.
        try {
            fn.apply(null, massageMessageNativeToJs(message));
        } catch (e) {
            window.console.log('Error in ' + (ok ? 'Success' : 'Error') + ' callbackId: ' + callbackId + ': ' + e);
        }
    }

    // ---- Answers delivered as tasks

    // What waits for a task of its own, oldest first: answers as [id, status, message, keep], and
    // native evaluations that came behind them as functions.
    var waiting = [];
    var collecting = false;      // true while nativeCallbacks runs its answers
    var postTask = null;         // schedules one call of runNextWaiting as a task of its own

    function runNextWaiting() {
        var next = waiting.shift();
        if (typeof next === 'function') next();
        else deliver(next[0], next[1], next[2], next[3]);
    }

    // A message channel gives each answer a task of its own without the timers' delays; where
    // there is none, a zero-delay timer does.
    function makePostTask() {
        if (typeof window.MessageChannel === 'function') {
            var channel = new window.MessageChannel();
            channel.port1.onmessage = runNextWaiting;
            return function () { channel.port2.postMessage(0); };
        }
        return function () { window.setTimeout(runNextWaiting, 0); };
    }

    function runLater(item) {
        waiting.push(item);
        if (!postTask) postTask = makePostTask();
        postTask();
    }

    exec.nativeCallback = function (callbackId, status, message, keepCallback) {
        if (collecting || waiting.length > 0) {
            runLater([callbackId, status, message, keepCallback]);
            return undefined;
        }
        var finished = false, returned;
        beginNativeEvaluation();
        try {
            deliver(callbackId, status, message, keepCallback);
            finished = true;
        } finally {
            returned = endNativeEvaluation(finished);
        }
        return returned;
    };

    // Answers that travel together: `answers` calls nativeCallback once for each of them. They
    // run later, so the evaluation itself returns only commands that were already waiting.
    exec.nativeCallbacks = function (answers) {
        collecting = true;
        try {
            answers();
        } finally {
            collecting = false;
        }
        return nativeEvalDepth > 0 ? undefined : takeQueue() || undefined;
    };

    exec.nativeEvalAndFetch = function (fn) {
        if (waiting.length > 0) {
            // Behind the answers that still wait, as it came after them; the native side's
            // wrapper no longer sees what it throws, so it is logged here the same way.
            runLater(function () {
                try {
                    fn();
                } catch (e) {
                    window.console.log('exception nativeEvalAndFetch : ' + e);
                }
            });
            return undefined;
        }
        var finished = false, returned;
        beginNativeEvaluation();
        try {
            fn();
            finished = true;
        } finally {
            returned = endNativeEvaluation(finished);
        }
        return returned;
    };

    exec.nativeFetchMessages = function () {
        triggerPending = false;
        return takeQueue();
    };

    // ---- Document events ----

    var deviceReadyListeners = [];
    var deviceReadyEvent = null;

    function makeEvent(type, data) {
        var event = document.createEvent('Events');
        event.initEvent(type, false, false);
        if (data) {
            for (var key in data) {
                if (Object.prototype.hasOwnProperty.call(data, key)) event[key] = data[key];
            }
        }
        return event;
    }

    function callListener(listener, event) {
        if (typeof listener === 'function') callPage('deviceready listener', listener, document, [event]);
        else if (listener && typeof listener.handleEvent === 'function') {
            callPage('deviceready listener', listener.handleEvent, listener, [event]);
        }
    }

    function fireDeviceReady(event) {
        if (deviceReadyEvent) return;
        deviceReadyEvent = event;
        var listeners = deviceReadyListeners.slice();
        for (var i = 0; i < listeners.length; i++) callListener(listeners[i], event);
    }

    // "deviceready" listeners are kept here, so that one added after the event is still called.
    var addEventListener = document.addEventListener;
    var removeEventListener = document.removeEventListener;
    document.addEventListener = function (type, listener) {
        if (type !== 'deviceready') return addEventListener.apply(document, arguments);
        if (deviceReadyListeners.indexOf(listener) >= 0) return;
        deviceReadyListeners.push(listener);
        if (deviceReadyEvent) {
            window.setTimeout(function () {
                if (deviceReadyListeners.indexOf(listener) >= 0) callListener(listener, deviceReadyEvent);
            }, 0);
        }
    };
    document.removeEventListener = function (type, listener) {
        if (type !== 'deviceready') return removeEventListener.apply(document, arguments);
        var index = deviceReadyListeners.indexOf(listener);
        if (index >= 0) deviceReadyListeners.splice(index, 1);
    };

    // Fires a document event at once: its listeners have run when this returns. (The native side
    // passes a third argument for "pause"; events are always synchronous here, so it is not used.)
    function fireDocumentEvent(type, data) {
        var event = makeEvent(type, data);
        if (type === 'deviceready') fireDeviceReady(event);
        else document.dispatchEvent(event);
    }

    // ---- The global object ----

    var modules = { 'brisel/exec': exec };

    window.brisel = {
        exec: exec,
        fireDocumentEvent: fireDocumentEvent,
        require: function (id) {
            if (!Object.prototype.hasOwnProperty.call(modules, id)) throw new Error('module ' + id + ' not found');
            return modules[id];
        }
    };

    function onDocumentParsed() {
        window.setTimeout(function () { fireDeviceReady(makeEvent('deviceready')); }, 0);
    }
    if (document.readyState === 'loading') {
        addEventListener.call(document, 'DOMContentLoaded', onDocumentParsed, false);
    } else {
        onDocumentParsed();
    }
})(window);
