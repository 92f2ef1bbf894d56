#!/usr/bin/env python3
"""Checks of tools/demo/assemble.py: the demo bank passes them, and a small
generated bank fails them for each fault the checks exist to catch."""

import copy
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
ASSEMBLE = os.path.join(REPO, "tools", "demo", "assemble.py")
BANK = os.path.join(REPO, "content", "demo")

GOOD_HINT = "Знак 1.1 предупреждает водителя о железнодорожном переезде со шлагбаумом впереди."
PICTURED = 41  # one more than there are tickets: the first and the last share ticket 1


def question(text, image, key):
    return {
        "question": text,
        "answers": [{"answer_text": "Да", "is_correct": True},
                    {"answer_text": "Нет", "is_correct": False}],
        "answer_tip": GOOD_HINT,
        "topic": ["Дорожные знаки"],
        "image": image,
        "key": key,
    }


def small_bank():
    """41 pictured questions, dealt in key order, so #1 and #41 land in ticket 1."""
    pictured = [question(f"Вопрос с картинкой номер {i}?", f"./images/A_B/sign_{i}_1.jpg",
                         f"{i:040x}") for i in range(1, PICTURED + 1)]
    text = [question(f"Вопрос без картинки номер {i}?", "./images/no_image.jpg",
                     f"{1000 + i:040x}") for i in range(1, 40)]
    return {"pictured.json": pictured, "text_a.json": text, "text_b.json": []}


def run(root, *args):
    return subprocess.run([sys.executable, ASSEMBLE, "--root", root, *args],
                          capture_output=True, text=True)


class AssembleChecks(unittest.TestCase):
    def write(self, pools):
        root = tempfile.mkdtemp(prefix="demo-bank-")
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "pool"))
        os.makedirs(os.path.join(root, "images", "A_B"))
        for i in range(1, PICTURED + 1):
            open(os.path.join(root, "images", "A_B", f"sign_{i}_1.jpg"), "wb").close()
        for name, items in pools.items():
            with open(os.path.join(root, "pool", name), "w", encoding="utf-8") as f:
                json.dump(items, f, ensure_ascii=False)
        return root

    def tickets(self, root):
        out = {}
        folder = os.path.join(root, "questions", "A_B", "tickets")
        for n in range(1, 41):
            with open(os.path.join(folder, f"Билет {n}.json"), encoding="utf-8") as f:
                for k, q in enumerate(json.load(f), 1):
                    out.setdefault(q["question"], (n, k))
        return out

    def test_the_demo_bank_passes(self):
        r = run(BANK, "--check")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("error:", r.stderr)

    def test_the_small_bank_passes_as_written(self):
        r = run(self.write(small_bank()))
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_faults_are_refused_and_nothing_is_written(self):
        long_hint = "Подробное объяснение правила для ученика. " * 8
        cases = [
            ("pointer hint", ("pictured.json", 4, "answer_tip", "Так требует пункт 8.2 ПДД."),
             "points to a rule"),
            ("pointer hint, other words",
             ("text_a.json", 2, "answer_tip", "Это предусмотрено пунктом 3.6 ПДД."), "points to a rule"),
            ("reference with too little said",
             ("text_a.json", 3, "answer_tip", "Обгон в тоннелях запрещён пунктом 11.4 ПДД."),
             "only a reference"),
            ("overlong hint", ("text_a.json", 5, "answer_tip", long_hint[:301]), "at most 300"),
            ("same sign pictured twice in ticket 1",
             ("pictured.json", PICTURED - 1, "image", "./images/A_B/sign_1_1.jpg"),
             "ticket 1: sign 1.1 is asked in questions"),
            ("same sign named in the text of two questions of ticket 1",
             ("pictured.json", PICTURED - 1, "question", "Что означает знак 1.1 на картинке?"),
             "ticket 1: sign 1.1 is asked in questions"),
        ]
        for name, (pool, index, field, value), message in cases:
            with self.subTest(name):
                pools = small_bank()
                pools[pool][index][field] = value
                root = self.write(pools)
                r = run(root)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(os.path.join(root, "questions")))
                self.assertEqual(run(root, "--check").returncode, 1)

    def test_a_hint_of_exactly_the_limit_passes(self):
        pools = small_bank()
        hint = "Подробное объяснение правила для ученика. " * 8
        pools["text_a.json"][5]["answer_tip"] = hint[:300]
        r = run(self.write(pools), "--check")
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_reworded_question_keeps_its_place_by_its_key(self):
        pools = small_bank()
        for items in pools.values():
            for q in items:
                del q["key"]
        root = self.write(pools)
        self.assertEqual(run(root).returncode, 0)
        before = self.tickets(root)

        reworded = copy.deepcopy(pools)
        old = reworded["text_a.json"][7]
        new_text = "Совсем другой вопрос без картинки?"
        old["key"] = hashlib.sha1(old["question"].encode("utf-8")).hexdigest()
        place = before[old["question"]]
        old["question"] = new_text
        root = self.write(reworded)
        self.assertEqual(run(root).returncode, 0)
        after = self.tickets(root)
        self.assertEqual(after[new_text], place)
        moved = [t for t, p in before.items() if t in after and after[t] != p]
        self.assertEqual(moved, [])


if __name__ == "__main__":
    unittest.main()
