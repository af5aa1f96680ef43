#!/usr/bin/env python3
"""The room check on small made-up trees: it must name every include that breaks the order or
the layout, and pass a tree that keeps them."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_rooms  # noqa: E402

ROOMS = 'valueObjects\nservices/tarvelo\nmodel\nmodel/proxy\nviews\nsync main.cpp\n'

# Files every case starts from: one header in each room and a platform library of each layout.
BASE = {
    'app/rooms.txt': ROOMS,
    'app/valueObjects/Sites.h': '#pragma once\n',
    'app/services/tarvelo/Tarvelo.h': '#pragma once\n#include "valueObjects/Sites.h"\n',
    'app/model/GlobalSettings.h': '#pragma once\n',
    'app/model/proxy/UserProxy.h': '#pragma once\n#include "model/GlobalSettings.h"\n',
    'app/views/ScreenLayouts.h': '#pragma once\n',
    'app/sync/HeadlessSync.h': '#pragma once\n',
    'platform/amf/amf/Value.h': '#pragma once\n',
    'platform/amf/Decoder.h': '#pragma once\n#include "amf/Value.h"\n',
    'platform/amf/Decoder.cpp': '#include "Decoder.h"\n',
    'platform/remoting/RequestTimeouts.h': '#pragma once\n',
    'tests/core/TestHome.h': '#pragma once\n',
    'server/src/BirdingStore.h': '#pragma once\n',
}

# (name, added files, the problems expected: pieces of text each must contain, in order)
CASES = [
    ('downward includes in the written spelling pass', {
        'app/views/SitesController.cpp': '#include "model/proxy/UserProxy.h"\n#include "amf/Value.h"\n'
                                         '#include "remoting/RequestTimeouts.h"\n#include <QString>\n',
        'app/main.cpp': '#include "views/ScreenLayouts.h"\n',
    }, []),
    ('an include of a room above is named with its line', {
        'app/model/Outbox.cpp': '#include "model/GlobalSettings.h"\n#include "model/proxy/UserProxy.h"\n',
    }, ['app/model/Outbox.cpp:2: #include "model/proxy/UserProxy.h": model may not include model/proxy, which lies above it']),
    ('a nested room counts as above the folder holding it', {
        'app/model/FormRules.h': '#include "proxy/UserProxy.h"\n',
    }, ['is spelled "model/proxy/UserProxy.h"', 'model may not include model/proxy']),
    ('rooms on one level may not include each other', {
        'app/main.cpp': '#include "sync/HeadlessSync.h"\n',
    }, ['main.cpp may not include sync, which lies beside it']),
    ('a bare name found through an include directory', {
        'app/views/StoreController.cpp': '#include "ScreenLayouts.h"\n',
    }, ['app/views/StoreController.cpp:1: #include "ScreenLayouts.h" is spelled "views/ScreenLayouts.h"']),
    ('a test spells app headers as the app does', {
        'tests/core/tst_sites.cpp': '#include "valueObjects/Sites.h"\n#include "GlobalSettings.h"\n',
    }, ['tests/core/tst_sites.cpp:2: #include "GlobalSettings.h" is spelled "model/GlobalSettings.h"']),
    ('a platform header in angle brackets', {
        'bench/decode_bench.cpp': '#include <amf/Value.h>\n',
    }, ['bench/decode_bench.cpp:1: #include <amf/Value.h> is spelled "amf/Value.h"']),
    ('a test fixture by its path below tests/, a server header by its name, in quotes', {
        'tests/core/tst_home.cpp': '#include "core/TestHome.h"\n#include "BirdingStore.h"\n',
        'tests/ui/tst_screens.cpp': '#include "core/TestHome.h"\n',
    }, []),
    ('a test fixture by its bare name, a server header in angle brackets', {
        'tests/core/tst_home.cpp': '#include "TestHome.h"\n#include <BirdingStore.h>\n',
    }, ['tests/core/tst_home.cpp:1: #include "TestHome.h" is spelled "core/TestHome.h"',
        'tests/core/tst_home.cpp:2: #include <BirdingStore.h> is spelled "BirdingStore.h"']),
    ('a platform library spells its own public headers with its name', {
        'platform/remoting/ProgressWatch.h': '#include "RequestTimeouts.h"\n',
    }, ['#include "RequestTimeouts.h" is spelled "remoting/RequestTimeouts.h"']),
    ('a platform library that includes the app', {
        'platform/amf/Value.cpp': '#include "amf/Value.h"\n#include "model/GlobalSettings.h"\n',
    }, ['platform/amf/Value.cpp:2: #include "model/GlobalSettings.h": platform/ includes nothing of app/']),
    ('a file named on a "!" line is left alone, the files including it are not', {
        'app/rooms.txt': ROOMS + '! views/Tour.cpp\n',
        'app/views/Tour.cpp': '#include "ScreenLayouts.h"\n#include "sync/HeadlessSync.h"\n',
        'app/views/Tour.h': '#include "ScreenLayouts.h"\n',
    }, ['app/views/Tour.h:1: #include "ScreenLayouts.h" is spelled "views/ScreenLayouts.h"']),
    ('includes in blocks: own header, app, platform, Qt, standard library', {
        'app/views/Sites.cpp': '#include "views/ScreenLayouts.h"\n\n#include "model/GlobalSettings.h"\n'
                               '#include "amf/Value.h"\n\n#include <QString>\n\n#include <vector>\n'
                               '\nint x;\n#include "Sites.moc"\n',
        'app/views/Sites.h': '#pragma once\n',
    }, []),
    ('a platform header above an app header is named once', {
        'app/views/Store.cpp': '#include "amf/Value.h"\n#include "model/GlobalSettings.h"\n#include <QString>\n'
                               '#include "model/proxy/UserProxy.h"\n',
    }, ['app/views/Store.cpp:2: #include "model/GlobalSettings.h": app headers come before platform headers '
        '("amf/Value.h", line 1)']),
    ('a Qt header after the standard library', {
        'tests/core/tst_order.cpp': '#include <vector>\n#include <QString>\n',
    }, ['tests/core/tst_order.cpp:2: #include <QString>: Qt headers come before standard headers']),
    ('a C++ file outside every room', {
        'app/components/Ring.cpp': '#include "valueObjects/Sites.h"\n',
    }, ['app/components/Ring.cpp: lies in no room']),
]


def make_tree(root, files):
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


class CheckRoomsTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**BASE, **files})
                problems, _ = check_rooms.check(root)
                self.assertEqual(len(problems), len(expected), '\n'.join(problems))
                for problem, piece in zip(problems, expected):
                    self.assertIn(piece, problem)

    def test_graph_counts_includes_between_rooms(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**BASE, 'app/views/Sites.cpp': '#include "model/GlobalSettings.h"\n'
                                                            '#include "model/proxy/UserProxy.h"\n'
                                                            '#include "amf/Value.h"\n'})
            _, edges = check_rooms.check(root)
            self.assertEqual(dict(edges), {
                ('views', 'model'): 1,
                ('views', 'model/proxy'): 1,
                ('views', 'platform'): 1,
                ('model/proxy', 'model'): 1,
                ('services/tarvelo', 'valueObjects'): 1,
            })


if __name__ == '__main__':
    unittest.main()
