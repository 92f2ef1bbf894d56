#!/usr/bin/env python3
"""Assembles the demo question bank from its pools into 40 ticket files.

Reads content/demo/pool/pictured.json, text_a.json and text_b.json and writes
content/demo/questions/A_B/tickets/Билет N.json (N = 1..40), each a JSON
array of 20 questions in the open ticket format. The distribution is fixed
(no randomness): pictured questions are dealt round the tickets first, then
the text questions, each group ordered by topic, so every ticket mixes
topics and holds about the same number of pictures; inside a ticket the
order follows the SHA-1 of the question texts.

A pool entry may carry "key": it then takes the place in the deal that a
question with that SHA-1 had, so rewording a question (or replacing it with
another on the same topic) leaves the other questions where they were.

Refuses (exit status 1, nothing written) a pool with a repeated question
text, a question without exactly one correct answer, with fewer than 2 or
more than 6 answers, with an empty question, answer or hint, with text that
code page 1251 cannot hold, or with a picture that does not exist in
content/demo/images/A_B/. Hints must teach: one that only points to a rule
("Так требует пункт 8.2 ПДД.") or runs longer than HINT_MAX characters (a
box on the device screen shows about that much) is refused. So is a ticket
that asks about the same sign twice; the signs of a question are those its
picture shows by name (sign_*, post_*), those listed in its "signs" field
and those its question text names. A missing or short text pool is not an
error while the bank is being written: the tickets are then filled up by
repeating questions, with a warning.

The demo set's reference (signs/signs.json, markup/markup.json and
penalties/penalties.json, in the layout of the open collection) must hold an
entry for every sign, marking and article of the code of administrative
offences that a question cites ("знак 3.13", "знаки 5.19.1 и 5.19.2",
"разметкой 1.14.1", "ч. 1 и 3 ст. 12.12", "статьи 12.5") or shows (its
picture's name: sign_*, post_*, mark_*; its "signs" field); an article cited
with parts needs an entry for each part, one cited alone any entry of that
article. Articles of the chapters on procedure and execution (22 and later)
set no penalty and need none. Every entry needs its texts and a picture that
exists; the check refuses the bank as the other checks do.

Usage: assemble.py [--root DIR] [--check]   (--check: validate, write nothing)
"""

import argparse
import collections
import hashlib
import json
import os
import re
import sys

TICKETS = 40
PER_TICKET = 20
NO_IMAGE = "./images/no_image.jpg"
IMAGE_PREFIX = "./images/A_B/"
POOLS = ("pictured.json", "text_a.json", "text_b.json")
HINT_MAX = 300

# A hint that opens by pointing at a rule ("Так требует пункт 8.2 ПДД",
# "Это предусмотрено пунктом 3.6 ПДД", "Так обочина определена в пункте 1.2
# ПДД") tells a learner where to look, not what the rule says.
POINTER_HINT = re.compile(
    r"^(Так|Это|Такой|Такая|Такое|Такие|Все эти)\b[^.;:]*?"
    r"\b(требу|установлен|определ|предусмотрен|разреш|запрещ|указан|назван|описан|перечислен)",
    re.IGNORECASE)
# What is left of a hint once its references are taken out must still say
# something: at least this many words of four letters or more.
MIN_CONTENT_WORDS = 4
REFERENCE = re.compile(
    r"\(?\b(п\.|пункт\w*|подпункт\w*|ст\.|стать\w*|ч\.|част\w*|абзац\w*|"
    r"приложени\w*|знак\w*|табличк\w*|разметк\w*)\s*(№\s*)?[\d.,–\- и]*\d\)?"
    r"|\b(ПДД|КоАП|РФ|Правил\w*)\b",
    re.IGNORECASE)
FILLER = {"так", "это", "такой", "такая", "такое", "такие", "этот", "эта", "эти", "все",
          "этого", "прямо", "требует", "требуют", "установлено", "определено", "определена",
          "определён", "определяет", "предусмотрено", "разрешает", "разрешено", "запрещено",
          "указан", "указано", "названы", "назван", "описан", "согласно", "случай", "также",
          "поступить", "последний", "правила", "правилами", "значение"}
SIGN_IN_TEXT = re.compile(r"\bзнак\w*\s+(\d+\.\d+(?:\.\d+)?)", re.IGNORECASE)

# Citations of the reference: a word that names the kind, then one number or
# a list or range of them ("знаков 3.16, 3.20, 3.26–3.30", "знаки 5.19.1 и 5.19.2").
NUMBER = r"\d+(?:\.\d+)+"
NUMBER_LIST = NUMBER + r"(?:\s*(?:,|и|или|либо|–|—|-)\s*" + NUMBER + r")*"
CITED_SIGNS = re.compile(r"\b(?:знак\w*|табличк\w*)\s+\(?(" + NUMBER_LIST + ")", re.IGNORECASE)
CITED_MARKINGS = re.compile(r"\b(?:разметк\w*|лини\w*(?:\s+разметки)?)\s+\(?(" + NUMBER_LIST + ")",
                            re.IGNORECASE)
PART_LIST = r"\d+(?:\.\d+)?(?:\s*(?:,|и)\s*\d+(?:\.\d+)?)*"
CITED_PARTS = re.compile(r"\b(?:ч\.|част\w*)\s*(" + PART_LIST + r")\s+(?:ст\.|стать\w*)\s*(\d+\.\d+(?:\.\d+)?)",
                         re.IGNORECASE)
CITED_ARTICLE = re.compile(r"\b(?:ст\.|стать\w*)\s*(\d+\.\d+(?:\.\d+)?)", re.IGNORECASE)
ARTICLE_PART = re.compile(r"(\d+\.\d+(?:\.\d+)?)(?: ч\. (\d+(?:\.\d+)?))?")
FIRST_PROCEDURE_CHAPTER = 22  # chapters 22-32 of the code: procedure and execution
SIGNS_FILE = os.path.join("signs", "signs.json")
MARKUP_FILE = os.path.join("markup", "markup.json")
PENALTIES_FILE = os.path.join("penalties", "penalties.json")


def warn(msg):
    print("warning: " + msg, file=sys.stderr)


def load_pool(path, errors):
    if not os.path.exists(path):
        warn(f"{os.path.basename(path)} is missing")
        return []
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        errors.append(f"{os.path.basename(path)}: cannot be read as JSON: {e}")
        return []
    if not isinstance(data, list):
        errors.append(f"{os.path.basename(path)}: not a JSON array")
        return []
    return data


def cp1251_ok(text):
    try:
        text.encode("cp1251")
        return True
    except UnicodeEncodeError:
        return False


def check_question(q, where, images_dir, errors):
    """Checks one pool entry; returns True when it is usable."""
    start = len(errors)
    if not isinstance(q, dict):
        errors.append(f"{where}: not an object")
        return False
    text = q.get("question")
    if not isinstance(text, str) or not text.strip():
        errors.append(f"{where}: empty question text")
    answers = q.get("answers")
    if not isinstance(answers, list) or not 2 <= len(answers) <= 6:
        errors.append(f"{where}: needs 2 to 6 answers, has "
                      f"{len(answers) if isinstance(answers, list) else 'none'}")
        answers = answers if isinstance(answers, list) else []
    correct = 0
    for i, a in enumerate(answers):
        if not isinstance(a, dict) or not isinstance(a.get("answer_text"), str) \
                or not a["answer_text"].strip():
            errors.append(f"{where}: answer {i + 1} has no text")
            continue
        if not isinstance(a.get("is_correct"), bool):
            errors.append(f"{where}: answer {i + 1} has no true/false is_correct")
            continue
        correct += a["is_correct"]
    if answers and correct != 1:
        errors.append(f"{where}: {correct} correct answers, needs exactly one")
    tip = q.get("answer_tip")
    if not isinstance(tip, str) or not tip.strip():
        errors.append(f"{where}: empty hint")
    else:
        errors.extend(f"{where}: {e}" for e in hint_faults(tip))
    signs = q.get("signs", [])
    if not isinstance(signs, list) or not all(isinstance(x, str) and x for x in signs):
        errors.append(f"{where}: signs must be a list of sign numbers")
    key = q.get("key")
    if key is not None and not (isinstance(key, str) and re.fullmatch(r"[0-9a-f]{40}", key)):
        errors.append(f"{where}: key must be a SHA-1 in hex")
    topic = q.get("topic")
    if not isinstance(topic, list) or not topic or not all(isinstance(t, str) and t for t in topic):
        errors.append(f"{where}: topic must be a list of names")
    image = q.get("image", NO_IMAGE)
    if not isinstance(image, str):
        errors.append(f"{where}: image must be a string")
    elif image != NO_IMAGE:
        if not image.startswith(IMAGE_PREFIX) or "/" in image[len(IMAGE_PREFIX):]:
            errors.append(f"{where}: image {image!r} must lie in {IMAGE_PREFIX}")
        elif not os.path.isfile(os.path.join(images_dir, image[len(IMAGE_PREFIX):])):
            errors.append(f"{where}: image {image!r} does not exist")
    texts = [text, tip] + [a.get("answer_text") for a in answers if isinstance(a, dict)]
    for t in texts:
        if isinstance(t, str) and not cp1251_ok(t):
            bad = "".join(sorted({c for c in t if not cp1251_ok(c)}))
            errors.append(f"{where}: characters outside code page 1251: {bad!r}")
            break
    return len(errors) == start


def hint_faults(tip):
    """What keeps a hint from teaching: too long, or only a reference."""
    faults = []
    if len(tip) > HINT_MAX:
        faults.append(f"hint has {len(tip)} characters, at most {HINT_MAX}")
    if POINTER_HINT.match(tip.strip()):
        faults.append("hint points to a rule instead of saying what it requires")
    else:
        words = [w for w in re.findall(r"[А-Яа-яЁёA-Za-z]{4,}", REFERENCE.sub(" ", tip))
                 if w.casefold() not in FILLER]
        if len(words) < MIN_CONTENT_WORDS:
            faults.append("hint is only a reference: it must say what the rule requires")
    return faults


def signs_of(q):
    """The sign numbers a question asks about."""
    signs = set(q.get("signs", []))
    name = os.path.splitext(os.path.basename(q.get("image", NO_IMAGE)))[0]
    if name.startswith("sign_"):
        signs.add(name[5:].replace("_", "."))
    elif name.startswith("post_"):
        # post_<sign>_8_<plate>: a sign with a plate below it.
        main, _, plate = name[5:].partition("_8_")
        signs.add(main.replace("_", "."))
        if plate:
            signs.add("8." + plate.replace("_", "."))
    signs.update(SIGN_IN_TEXT.findall(q.get("question", "")))
    return signs


def texts_of(q):
    return [q.get("question", ""), q.get("answer_tip", "")] + \
        [a.get("answer_text", "") for a in q.get("answers", []) if isinstance(a, dict)]


def cited_by(q):
    """What a question cites or shows: (signs, markings, articles).

    An article is (article, part) with part None when the article is cited
    without a part."""
    signs, markings, articles = set(signs_of(q)), set(), set()
    name = os.path.splitext(os.path.basename(q.get("image", NO_IMAGE)))[0]
    if name.startswith("mark_"):
        markings.add(name[5:].replace("_", "."))
    for text in texts_of(q):
        for m in CITED_SIGNS.finditer(text):
            signs.update(re.findall(NUMBER, m.group(1)))
        for m in CITED_MARKINGS.finditer(text):
            markings.update(re.findall(NUMBER, m.group(1)))
        parted = set()
        for m in CITED_PARTS.finditer(text):
            parted.add(m.start(2))
            articles.update((m.group(2), part) for part in re.findall(r"\d+(?:\.\d+)?", m.group(1)))
        for m in CITED_ARTICLE.finditer(text):
            if m.start(1) not in parted:
                articles.add((m.group(1), None))
    articles = {(a, p) for a, p in articles if int(a.split(".")[0]) < FIRST_PROCEDURE_CHAPTER}
    return signs, markings, articles


def load_reference(root, errors):
    """The reference's signs, markings and penalties, each checked.

    Returns ({sign: entry}, {marking: entry}, {(article, part): entry})."""
    def picture_ok(where, entry, folder):
        image = entry.get("image")
        prefix = f"./images/{folder}/"
        if not isinstance(image, str) or not image.startswith(prefix) or "/" in image[len(prefix):]:
            errors.append(f"{where}: image must be a file in {prefix}")
        elif not os.path.isfile(os.path.join(root, "images", folder, image[len(prefix):])):
            errors.append(f"{where}: image {image!r} does not exist")

    def text_ok(where, entry, field):
        value = entry.get(field)
        if not isinstance(value, str) or not value.strip():
            errors.append(f"{where}: empty {field}")
        elif not cp1251_ok(value):
            errors.append(f"{where}: {field} has characters outside code page 1251")

    def grouped(name, folder, fields):
        path = os.path.join(root, name)
        if not os.path.exists(path):
            return {}
        try:
            with open(path, encoding="utf-8") as f:
                groups = json.load(f)
        except (OSError, ValueError) as e:
            errors.append(f"{name}: cannot be read as JSON: {e}")
            return {}
        if not isinstance(groups, dict) or not all(isinstance(g, dict) for g in groups.values()):
            errors.append(f"{name}: must map group titles to objects of entries")
            return {}
        out = {}
        for group, items in groups.items():
            for number, entry in items.items():
                where = f"{name} {number}"
                if not isinstance(entry, dict) or entry.get("number") != number:
                    errors.append(f"{where}: must be an object whose number is {number!r}")
                    continue
                if number in out:
                    errors.append(f"{where}: repeated")
                for field in fields:
                    text_ok(where, entry, field)
                picture_ok(where, entry, folder)
                out[number] = entry
        return out

    signs = grouped(SIGNS_FILE, "signs", ("title", "description"))
    markings = grouped(MARKUP_FILE, "markup", ("description",))
    penalties = {}
    path = os.path.join(root, PENALTIES_FILE)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for n, line in enumerate(lines, 1):
            where = f"{PENALTIES_FILE} line {n}"
            if not line.strip():
                continue
            try:
                entry = json.loads(line)
            except ValueError as e:
                errors.append(f"{where}: not a JSON object: {e}")
                continue
            key = ARTICLE_PART.fullmatch(entry.get("article_part", "")) if isinstance(entry, dict) else None
            if not key:
                errors.append(f"{where}: article_part must read like \"12.9 ч. 2\" or \"12.18\"")
                continue
            if key.groups() in penalties:
                errors.append(f"{where}: {entry['article_part']} repeated")
            for field in ("text", "penalty"):
                text_ok(where, entry, field)
            penalties[key.groups()] = entry
    return signs, markings, penalties


def reference_faults(root, questions):
    """Errors for signs, markings and articles cited without an entry.

    questions: (where, question) pairs."""
    errors = []
    signs, markings, penalties = load_reference(root, errors)
    articles = {a for a, _ in penalties}
    missing = collections.defaultdict(list)
    for where, q in questions:
        cited_signs, cited_markings, cited_articles = cited_by(q)
        for s in cited_signs - signs.keys():
            missing[("sign", s, SIGNS_FILE)].append(where)
        for m in cited_markings - markings.keys():
            missing[("marking", m, MARKUP_FILE)].append(where)
        for a, part in cited_articles:
            if (a, part) not in penalties if part else a not in articles:
                label = f"{a} ч. {part}" if part else a
                missing[("article", label, PENALTIES_FILE)].append(where)
    for (kind, number, name), where in sorted(missing.items()):
        more = f" and {len(where) - 3} more" if len(where) > 3 else ""
        errors.append(f"{kind} {number} has no entry in {name} (cited by "
                      + ", ".join(where[:3]) + more + ")")
    return errors


def repeated_signs(tickets):
    """Errors for tickets that ask about one sign in more than one question."""
    errors = []
    for n, qs in enumerate(tickets, 1):
        asked = collections.defaultdict(list)
        for k, q in enumerate(qs, 1):
            for s in signs_of(q):
                asked[s].append(k)
        for s, where in sorted(asked.items()):
            if len(where) > 1:
                errors.append(f"ticket {n}: sign {s} is asked in questions "
                              + ", ".join(map(str, where)))
    return errors


def place_key(q):
    return q.get("key") or sha1(q["question"])


def sha1(text):
    return hashlib.sha1(text.encode("utf-8")).hexdigest()


def distribute(pictured, text):
    """Deals the questions into TICKETS lists, pictured ones first."""
    tickets = [[] for _ in range(TICKETS)]
    by_topic = lambda q: (q["topic"][0], place_key(q))  # noqa: E731
    text = sorted(text, key=by_topic)
    capacity = TICKETS * PER_TICKET
    surplus = len(pictured) + len(text) - capacity
    if surplus > 0:
        # Leave out text questions evenly spaced along the topic order, so
        # that no topic loses more than its share.
        warn(f"{len(pictured) + len(text)} questions, only {capacity} fit; "
             f"{surplus} text questions spread over the topics are left out")
        drop = {int((i + 0.5) * len(text) / surplus) for i in range(min(surplus, len(text)))}
        text = [q for i, q in enumerate(text) if i not in drop]
    order = sorted(pictured, key=by_topic) + text
    order = order[:capacity]
    k = 0
    for q in order:
        # Round robin over the tickets that still have room.
        while len(tickets[k % TICKETS]) >= PER_TICKET:
            k += 1
        tickets[k % TICKETS].append(q)
        k += 1
    short = capacity - len(order)
    if short > 0 and order:
        warn(f"only {len(order)} questions: {short} places are filled by repeating questions")
        # Repeat text questions first, so the pictures stay spread evenly.
        refill = [q for q in order if q.get("image", NO_IMAGE) == NO_IMAGE] or order
        i = 0
        for t in tickets:
            while len(t) < PER_TICKET:
                t.append(refill[i % len(refill)])
                i += 1
    for t in tickets:
        t.sort(key=place_key)
    return tickets


def ticket_records(n, questions):
    out = []
    for k, q in enumerate(questions, 1):
        correct = next(i for i, a in enumerate(q["answers"], 1) if a["is_correct"])
        out.append({
            "title": f"Вопрос {k}",
            "ticket_number": f"Билет {n}",
            "ticket_category": "A,B",
            "image": q.get("image", NO_IMAGE),
            "question": q["question"],
            "answers": [{"answer_text": a["answer_text"], "is_correct": a["is_correct"]}
                        for a in q["answers"]],
            "correct_answer": f"Правильный ответ: {correct}",
            "answer_tip": q["answer_tip"],
            "topic": q["topic"],
            "id": sha1(q["question"]),
        })
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Assembles the demo bank's 40 tickets.")
    ap.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..", "content", "demo")))
    ap.add_argument("--check", action="store_true", help="validate the pools, write nothing")
    args = ap.parse_args()
    pool_dir = os.path.join(args.root, "pool")
    images_dir = os.path.join(args.root, "images", "A_B")
    out_dir = os.path.join(args.root, "questions", "A_B", "tickets")

    errors = []
    pools = {name: load_pool(os.path.join(pool_dir, name), errors) for name in POOLS}
    seen = {}
    cited = []
    good = {name: [] for name in POOLS}
    for name, items in pools.items():
        for i, q in enumerate(items):
            where = f"{name} #{i + 1}"
            if not check_question(q, where, images_dir, errors):
                continue
            key = " ".join(q["question"].split()).casefold()
            if key in seen:
                errors.append(f"{where}: question text repeats {seen[key]}")
                continue
            seen[key] = where
            good[name].append(q)
            cited.append((where, q))
    errors.extend(reference_faults(args.root, cited))
    if errors:
        for e in errors:
            print("error: " + e, file=sys.stderr)
        print(f"{len(errors)} errors; nothing written", file=sys.stderr)
        return 1

    pictured = [q for items in good.values() for q in items if q.get("image", NO_IMAGE) != NO_IMAGE]
    text = [q for items in good.values() for q in items if q.get("image", NO_IMAGE) == NO_IMAGE]
    total = len(pictured) + len(text)
    print(f"questions: {total} (pictured {len(pictured)}, text {len(text)}; "
          + ", ".join(f"{n} {len(good[n])}" for n in POOLS) + ")")
    hist = collections.Counter(len(q["answers"]) for q in pictured + text)
    print("answers per question: " + ", ".join(f"{k}: {hist[k]}" for k in sorted(hist)))
    pos = collections.Counter(next(i for i, a in enumerate(q["answers"], 1) if a["is_correct"])
                              for q in pictured + text)
    print("correct answer at position: " + ", ".join(f"{k}: {pos[k]}" for k in sorted(pos)))
    topics = collections.Counter(q["topic"][0] for q in pictured + text)
    print("topics: " + "; ".join(f"{t} {c}" for t, c in topics.most_common()))
    if total < TICKETS * PER_TICKET:
        warn(f"the bank needs {TICKETS * PER_TICKET} questions, the pools hold {total}")
    if total == 0:
        return 0

    tickets = distribute(pictured, text)
    errors = repeated_signs(tickets)
    if errors:
        for e in errors:
            print("error: " + e, file=sys.stderr)
        print(f"{len(errors)} errors; nothing written", file=sys.stderr)
        return 1
    if args.check:
        return 0
    os.makedirs(out_dir, exist_ok=True)
    for n, qs in enumerate(tickets, 1):
        path = os.path.join(out_dir, f"Билет {n}.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(ticket_records(n, qs), f, ensure_ascii=False, indent=2)
            f.write("\n")
    per = [sum(q.get("image", NO_IMAGE) != NO_IMAGE for q in t) for t in tickets]
    print(f"wrote {len(tickets)} tickets to {out_dir}; pictures per ticket {min(per)}..{max(per)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
