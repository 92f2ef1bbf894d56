#!/usr/bin/env python3
"""Checks of tools/demo/assemble.py: the demo bank passes them, and a small
generated bank (with a small reference of signs, markings and fines) fails
them for each fault the checks exist to catch."""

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


def small_reference():
    """Entries for every sign the small bank shows or cites, one marking, one fine."""
    signs = {f"{i}.1": {"number": f"{i}.1", "title": f"Знак номер {i}",
                        "image": f"./images/signs/{i}_1.png", "description": "Что знак означает."}
             for i in range(1, PICTURED + 1)}
    markup = {"1.1": {"number": "1.1", "image": "./images/markup/1_1.png",
                      "description": "Сплошная линия, пересекать нельзя."}}
    penalties = [{"article_part": "12.9 ч. 4", "text": "Превышение скорости", "penalty": "штраф"}]
    return {"signs": {"Знаки": signs}, "markup": {"Горизонтальная разметка": markup},
            "penalties": penalties}


def run(root, *args):
    return subprocess.run([sys.executable, ASSEMBLE, "--root", root, *args],
                          capture_output=True, text=True)


class AssembleChecks(unittest.TestCase):
    def write(self, pools, reference=None):
        root = tempfile.mkdtemp(prefix="demo-bank-")
        self.addCleanup(shutil.rmtree, root)
        os.makedirs(os.path.join(root, "pool"))
        for folder in ("A_B", "signs", "markup"):
            os.makedirs(os.path.join(root, "images", folder))
        for i in range(1, PICTURED + 1):
            open(os.path.join(root, "images", "A_B", f"sign_{i}_1.jpg"), "wb").close()
            open(os.path.join(root, "images", "signs", f"{i}_1.png"), "wb").close()
        open(os.path.join(root, "images", "A_B", "mark_1_1.jpg"), "wb").close()
        open(os.path.join(root, "images", "markup", "1_1.png"), "wb").close()
        for name, items in pools.items():
            with open(os.path.join(root, "pool", name), "w", encoding="utf-8") as f:
                json.dump(items, f, ensure_ascii=False)
        reference = small_reference() if reference is None else reference
        for folder, name in (("signs", "signs.json"), ("markup", "markup.json")):
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, name), "w", encoding="utf-8") as f:
                json.dump(reference[folder], f, ensure_ascii=False)
        os.makedirs(os.path.join(root, "penalties"))
        with open(os.path.join(root, "penalties", "penalties.json"), "w", encoding="utf-8") as f:
            for line in reference["penalties"]:
                f.write((line if isinstance(line, str) else json.dumps(line, ensure_ascii=False)) + "\n")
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

    def test_every_cited_sign_marking_and_article_needs_an_entry(self):
        def hint(text):
            return lambda pools, ref: pools["text_a.json"][6].update(answer_tip=text)

        def sign_gone(number):
            return lambda pools, ref: ref["signs"]["Знаки"].pop(number)

        def set_image(pools, ref):
            pools["pictured.json"][9]["image"] = "./images/A_B/mark_1_1.jpg"
            ref["markup"]["Горизонтальная разметка"].clear()

        def picture_gone(pools, ref):
            ref["signs"]["Знаки"]["7.1"]["image"] = "./images/signs/none.png"

        def bad_line(pools, ref):
            ref["penalties"].append("{\"article_part\": \"двенадцать\"}")

        explain = " ПДД требует от водителя уступить дорогу пешеходам на переходе."
        cases = [
            ("sign shown by a picture", sign_gone("5.1"), None, "sign 5.1 has no entry"),
            ("sign cited in a hint", sign_gone("1.1"), None, "sign 1.1 has no entry"),
            ("sign in a list of a hint",
             hint("Знаки 2.1, 3.1 и 40.2 стоят рядом, водитель выполняет требования каждого."),
             None, "sign 40.2 has no entry"),
            ("marking cited in a hint",
             hint("Разметку 1.3 пересекать нельзя: она разделяет встречные потоки машин."), None,
             "marking 1.3 has no entry"),
            ("marking shown by a picture", set_image, None, "marking 1.1 has no entry"),
            ("part of an article", hint("За это наказывают штрафом (ч. 2 и 4 ст. 12.9 КоАП)." + explain),
             None, "article 12.9 ч. 2 has no entry"),
            ("article without a part", hint("Наказание — штраф (ст. 12.18 КоАП)." + explain), None,
             "article 12.18 has no entry"),
            ("entry without its picture", picture_gone, None, "does not exist"),
            ("unreadable penalty line", bad_line, None, "article_part must read like"),
            ("article of another part cited", hint("За это наказывают штрафом (ч. 4 ст. 12.9 КоАП)." + explain),
             0, None),
            ("article on executing penalties, no fine of its own",
             hint("Штраф уплачивают в течение 60 дней (ч. 1 ст. 32.2 КоАП)." + explain), 0, None),
        ]
        for name, change, status, message in cases:
            with self.subTest(name):
                pools, ref = small_bank(), small_reference()
                change(pools, ref)
                root = self.write(pools, ref)
                r = run(root, "--check")
                self.assertEqual(r.returncode, 1 if status is None else status, r.stderr)
                if message:
                    self.assertIn(message, r.stderr)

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
