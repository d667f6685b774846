#!/usr/bin/env python3
"""Deep nesting against the stack: the bridge build of the edges probe runs under `ulimit -s 1024`
(a stack of 1 MiB for every thread), logging at debug level, so that every line about
a message is written too. A page, here a plain WebSocket client, sends values nested up to the
limit and far beyond it: arguments (a call is answered, with a value or with the refusal),
whole messages and event data (refused and logged). The process never crashes and goes on
answering. Calls that end at the other edges (a result without JSON form, an empty error text,
a refused message with an identifier) are answered over the bridge too.

  deep_nesting_test.py --app PATH [--sanitized]

Under a sanitizer the frames are several times larger, and the stack is 8 MiB instead."""

import argparse
import json
import os
import signal
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "load_bridge"))
import bridge_client  # noqa: E402
from bridge_process import Process  # noqa: E402

APP = None
STACK_BYTES = 1 << 20
LIMIT = 1000  # the nesting limit of the reader and the writer


def nested(levels, inside=""):
    return "[" * levels + inside + "]" * levels


def call(callback_id, name, data):
    return json.dumps({"type": "call", "callbackID": callback_id,
                       "payload": {"bindingName": name, "data": data}})


class DeepNesting(unittest.TestCase):
    def setUp(self):
        for _ in range(3):
            self.port = bridge_client.free_port()
            env = dict(os.environ, QUORIN_BRIDGE_ADDRESS="127.0.0.1:%d" % self.port)
            # As a user would run it: `ulimit -s` applies to the main thread and is the size of
            # every thread the process starts.
            self.server = Process(["/bin/sh", "-c", 'ulimit -s %d && exec "$0" "$@"' % (STACK_BYTES // 1024),
                                   APP, "-loglevel", "debug"], env=env)
            if self.server.wait_line(lambda l: 'msg="[Bridge] Bridge mode started."' in l, 30):
                break
            self.server.stop(signal.SIGKILL)
        else:
            self.fail("the bridge did not start:\n" + self.server.output()[-3000:])
        self.addCleanup(self.stop_server)
        self.client = bridge_client.Client(self.port)
        self.addCleanup(self.client.close)

    def stop_server(self):
        status = self.server.stop(signal.SIGTERM, timeout=30)
        self.assertEqual(status, 0, "exit status after SIGTERM:\n" + self.server.output()[-3000:])

    def answer(self, callback_id):
        """The response record of the call `callback_id`."""
        # Compared as text: Python's own JSON reader stops at a thousand levels.
        head = '{"callbackid":"%s",' % callback_id
        def text(message):
            return bytes.fromhex(message[1:]).decode("utf-8") if message.startswith("c") else ""
        seen = self.client.read_until(lambda m: text(m).startswith(head), timeout=20)
        return text(seen[-1])

    def test_calls_are_answered_at_any_depth(self):
        cases = [
            # (name, function, argument list, the answer's JSON text after the callback ID)
            ("depth at the limit", "main.Edges.Depth", "[" + nested(LIMIT - 1) + "]", '"data":%d' % (LIMIT - 1)),
            ("echo at the limit", "main.Edges.Echo", "[" + nested(LIMIT - 1, "1") + "]",
             '"data":' + nested(LIMIT - 1, "1")),
            ("one level more", "main.Edges.Depth", "[" + nested(LIMIT) + "]",
             '"error":"Invalid data passed to method call: exceeded max depth"'),
            # Deeper than a 1 MiB stack takes when walked level by level in recursion.
            ("9,998 levels", "main.Edges.Depth", "[" + nested(9998) + "]",
             '"error":"Invalid data passed to method call: exceeded max depth"'),
            ("10,000 levels", "main.Edges.Depth", "[" + nested(10000) + "]",
             '"error":"Invalid data passed to method call: exceeded max depth"'),
            ("10,000 levels of objects", "main.Edges.Echo", "[" + '{"a":' * 10000 + "1" + "}" * 10000 + "]",
             '"error":"Invalid data passed to method call: exceeded max depth"'),
            ("100,000 levels, cut off", "main.Edges.Depth", "[" * 100000,
             '"error":"Invalid data passed to method call: exceeded max depth"'),
        ]
        for i, (name, function, data, want) in enumerate(cases):
            with self.subTest(name):
                callback_id = "deep-%d" % i
                self.client.send_text(call(callback_id, function, data))
                got = self.answer(callback_id)
                self.assertEqual(got, '{"callbackid":"%s",%s}' % (callback_id, want))
        self.assert_still_serving()

    def test_deep_messages_are_refused(self):
        texts = [
            # A message nested past the limit cannot be read at all: its ID neither.
            '{"type":"call","callbackID":"x","payload":{"bindingName":"main.Edges.Tenth","data":"[]","deep":'
            + nested(10000) + "}}",
            json.dumps({"type": "event", "payload": {"name": "deep", "data": "[" + nested(10000) + "]"}}),
            json.dumps({"type": "event", "payload": {"name": "deep", "data": nested(LIMIT)}}),
            json.dumps({"type": "log", "payload": {"level": "info", "message": nested(10000)}}),
        ]
        for text in texts:
            self.client.send_text(text)
        self.assert_still_serving()
        refused = [l for l in self.server.output().splitlines()
                   if "Could not understand incoming message! " in l and 'error="exceeded max depth"' in l]
        self.assertEqual(len(refused), 2, "\n".join(refused))
        # The deep log message is only text: written whole.
        self.assertTrue(self.server.wait_line(lambda l: nested(10000) in l, 10))

    def test_results_without_json_form_and_refused_calls_are_answered(self):
        cases = [
            ("nan", call("nan", "main.Edges.NaN", "[]"), '"error":"json: unsupported value: NaN"'),
            ("empty", call("empty", "main.Edges.EmptyError", "[]"),
             '"error":"the call failed with an empty error message"'),
            ("refused", json.dumps({"type": "call", "callbackID": "refused", "payload": {"data": "[]"}}),
             '"error":"bindingName not given in call"'),
        ]
        for callback_id, text, want in cases:
            with self.subTest(callback_id):
                self.client.send_text(text)
                self.assertEqual(self.answer(callback_id), '{"callbackid":"%s",%s}' % (callback_id, want))
        self.assert_still_serving()

    def assert_still_serving(self):
        self.client.send_text(call("after", "main.Edges.Tenth", "[]"))
        self.assertEqual(self.answer("after"), '{"callbackid":"after","data":0.1}')
        self.assertIsNone(self.server.proc.poll(), "the bridge has ended:\n" + self.server.output()[-3000:])


def main():
    global APP, STACK_BYTES
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sanitized", action="store_true")
    args, rest = parser.parse_known_args()
    APP = args.app
    if args.sanitized:
        STACK_BYTES = 8 << 20
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
