#!/usr/bin/env python3
"""scripts/check-layers.py against a small kit, a build folder with the layers' include trees, and a
stand-in for ninja that answers with a dependency log written here, as ninja stores it.

Usage: test_check_layers.py CHECK_LAYERS_SCRIPT
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

PLATFORM_OBJ = "CMakeFiles/RidgelarkPlatform.dir/RidgelarkKit/Platform/Core/Probe.cpp.o"
WIDGETS_OBJ = "CMakeFiles/RidgelarkWidgets.dir/RidgelarkKit/Widgets/Kit/Uses.cpp.o"


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.src = os.path.join(root, "src")
        self.build = os.path.join(root, "build")
        kit = os.path.join(self.src, "RidgelarkKit")
        for path in ["Platform/Core/Probe.cpp", "Platform/Core/Probe.h", "Widgets/Kit/Uses.cpp", "Widgets/Kit/TileScroll.h"]:
            os.makedirs(os.path.dirname(os.path.join(kit, path)), exist_ok=True)
            open(os.path.join(kit, path), "w").close()
        # The include trees as the build makes them: each layer sees itself and the layers below.
        for layer, visible in [("Platform", ["Platform"]), ("Widgets", ["Platform", "Widgets"])]:
            tree = os.path.join(self.build, "layers", layer)
            os.makedirs(tree)
            for folder in visible:
                os.symlink(os.path.join(kit, folder), os.path.join(tree, folder))
        self.ninja = os.path.join(root, "ninja")

    def tearDown(self):
        self.tmp.cleanup()

    def check(self, records, outputs=(PLATFORM_OBJ, WIDGETS_OBJ)):
        """Runs the check on a log of `records` (object, [source, headers...]; paths relative to the
        build folder or absolute); returns (exit status, standard error)."""
        log = ""
        for obj, deps in records:
            log += f"{obj}: #deps {len(deps)}, deps mtime 1 (VALID)\n"
            log += "".join(f"    {d}\n" for d in deps) + "\n"
        targets = "".join(f"{o}: CXX_COMPILER__Ridgelark_Debug\n" for o in outputs)
        for name, text in [("deps.txt", log), ("targets.txt", targets)]:
            with open(os.path.join(self.tmp.name, name), "w") as f:
                f.write(text)
        with open(self.ninja, "w") as f:
            f.write("#!/bin/sh\n"
                    f'case "$*" in *"-t deps"*) cat "{self.tmp.name}/deps.txt" ;;'
                    f' *"-t targets all"*) cat "{self.tmp.name}/targets.txt" ;; *) exit 3 ;; esac\n')
        os.chmod(self.ninja, 0o755)
        run = subprocess.run([sys.executable, SCRIPT, self.build, self.src, self.ninja], capture_output=True, text=True)
        return run.returncode, run.stderr

    def test_headers_of_each_record(self):
        probe_cpp = os.path.join(self.src, "RidgelarkKit/Platform/Core/Probe.cpp")
        uses_cpp = os.path.join(self.src, "RidgelarkKit/Widgets/Kit/Uses.cpp")
        cases = [
            # (what, object, dependencies after the source, exit status, text in the error)
            ("a Platform header found through its tree", PLATFORM_OBJ,
             ["layers/Platform/Platform/Core/Probe.h"], 0, None),
            ("a Widgets file climbing down into Platform through its tree's link", WIDGETS_OBJ,
             ["layers/Widgets/Platform/Core/Probe.h"], 0, None),
            # '#include UP' with UP "../../Widgets/Kit/TileScroll.h" in a Platform header: the
            # compiler climbs out through the link, ninja folds the '..' into the tree.
            ("a Platform header climbing into Widgets through its tree's link", PLATFORM_OBJ,
             ["layers/Platform/Platform/Core/Probe.h", "layers/Platform/Widgets/Kit/TileScroll.h"], 1,
             "includes RidgelarkKit/Widgets/Kit/TileScroll.h of the Widgets layer"),
            ("a Platform file naming a Widgets header by its path", PLATFORM_OBJ,
             [os.path.join(self.src, "RidgelarkKit/Widgets/Kit/TileScroll.h")], 1,
             "includes RidgelarkKit/Widgets/Kit/TileScroll.h of the Widgets layer"),
            ("a header that is nowhere", PLATFORM_OBJ,
             ["layers/Platform/Platform/Core/Gone.h"], 1,
             "depends on layers/Platform/Platform/Core/Gone.h, which does not exist"),
        ]
        for what, obj, headers, status, text in cases:
            with self.subTest(what):
                source = probe_cpp if obj == PLATFORM_OBJ else uses_cpp
                code, err = self.check([(obj, [source] + headers)])
                self.assertEqual(code, status, err)
                if text:
                    self.assertIn(text, err)

    def test_objects_the_build_no_longer_makes_are_left_alone(self):
        probe_cpp = os.path.join(self.src, "RidgelarkKit/Platform/Core/Probe.cpp")
        stale = "CMakeFiles/RidgelarkPlatform.dir/RidgelarkKit/Platform/Core/Old.cpp.o"
        code, err = self.check([(stale, [probe_cpp, "layers/Platform/Widgets/Kit/TileScroll.h"]),
                                (PLATFORM_OBJ, [probe_cpp])])
        self.assertEqual(code, 0, err)


class CheckLayerTexts(unittest.TestCase):
    """The check of the kit's own texts (--text): each file, headers too, by its own includes."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.src = self.tmp.name
        self.kit = os.path.join(self.src, "RidgelarkKit")
        for path in ["Platform/Core/Probe.h", "Widgets/Kit/TileScroll.h", "Services/Core/Paths.h"]:
            self.write(path, "#pragma once\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, path, text):
        full = os.path.join(self.kit, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        return full

    def check(self):
        run = subprocess.run([sys.executable, SCRIPT, "--text", self.src], capture_output=True, text=True)
        return run.returncode, run.stderr

    def test_includes_of_a_header_as_written(self):
        cases = [
            # (what, file, its text, exit status, text in the error)
            ("its own layer and Qt's", "Platform/Core/Uses.h",
             '#include "Platform/Core/Probe.h"\n#include "Probe.h"\n#include <QString>\n', 0, None),
            ("a Widgets header from a Platform header", "Platform/Core/Uses.h",
             '#include "Widgets/Kit/TileScroll.h"\n', 1, "includes RidgelarkKit/Widgets/Kit/TileScroll.h of the Widgets layer"),
            ("by angle brackets", "Platform/Core/Uses.h",
             "#include <Widgets/Kit/TileScroll.h>\n", 1, "of the Widgets layer"),
            # Included only from Widgets files, whose objects may see Widgets: the header alone tells.
            ("by a macro", "Platform/Core/Uses.h",
             '#define UP "Widgets/Kit/TileScroll.h"\n#include UP\n', 1, "Uses.h:2: error: the include's path is not written out"),
            ("split by a line continuation, after a comment", "Platform/Core/Uses.h",
             '/* up */ # include \\\n  "Widgets/Kit/TileScroll.h"\n', 1, "Uses.h:1: error: includes"),
            ("by an absolute path", "Platform/Core/Uses.h",
             f'#include "{self.kit}/Widgets/Kit/TileScroll.h"\n', 1, "of the Widgets layer"),
            ("commented out", "Platform/Core/Uses.h",
             '// #include "Widgets/Kit/TileScroll.h"\n/*\n#include "Widgets/Kit/TileScroll.h"\n*/\n', 0, None),
            ("a module reaching past Platform", "Services/Core/CalendarModule.cpp",
             '#include "Services/Core/Paths.h"\n', 1, "of the Services layer"),
            ("a Widgets file below its own layer", "Widgets/Kit/Uses.cpp",
             '#include "Widgets/Kit/TileScroll.h"\n#include "Services/Core/Paths.h"\n', 0, None),
        ]
        for what, path, text, status, error in cases:
            with self.subTest(what):
                written = self.write(path, text)
                code, err = self.check()
                os.remove(written)
                self.assertEqual(code, status, err)
                if error:
                    self.assertIn(error, err)

    def test_a_link_is_judged_by_the_file_it_leads_to(self):
        os.symlink(os.path.join(self.kit, "Widgets/Kit/TileScroll.h"), os.path.join(self.kit, "Platform/Core/Scroll.h"))
        self.write("Platform/Core/Uses.h", '#include "Scroll.h"\n')
        code, err = self.check()
        self.assertEqual(code, 1, err)
        self.assertIn("includes RidgelarkKit/Widgets/Kit/TileScroll.h of the Widgets layer", err)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
