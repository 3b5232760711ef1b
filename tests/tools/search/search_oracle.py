#!/usr/bin/env python3
"""quovix-search against independent readers of the same data: tv_grep (from
xmltv-util) on the XMLTV export where it can express the query, a small
reader of the export otherwise. Both sides list (date, time, channel, title)."""
import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ap = argparse.ArgumentParser()
ap.add_argument("--search", required=True)
ap.add_argument("--dataserver", required=True)
args = ap.parse_args()

today = datetime.date.today()
tmp = tempfile.mkdtemp(prefix="search-oracle-")
failures = []


def run(cmd, ok=(0,)):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode not in ok:
        sys.exit("%s: %d\n%s" % (cmd, p.returncode, p.stderr.decode(errors="replace")))
    return p


try:
    gen, app = os.path.join(tmp, "gen"), os.path.join(tmp, "app")
    os.makedirs(app)
    run([args.dataserver, "generate", "--out", gen, "--channels", "8", "--days-before", "2", "--days-after", "3",
         "--seed", "11", "--today", today.strftime("%d.%m.%Y")])
    run([args.dataserver, "program-channels", "--data", gen, "--program", app + "/Quovix", "--all"])
    run([args.dataserver, "service-config", "--program", app + "/Quovix", "--base-url", "http://127.0.0.1:9/"])
    # Stored as the guide stores downloads: tvdata/DDMMYYYY/<ID>.dat.
    for name in os.listdir(os.path.join(gen, "programme")):
        d, m, y, rest = name.split(".", 3)
        os.makedirs(os.path.join(app, "tvdata", d + m + y), exist_ok=True)
        shutil.copy(os.path.join(gen, "programme", name), os.path.join(app, "tvdata", d + m + y, rest))
    xml = os.path.join(tmp, "listing.xml")
    run([args.dataserver, "export-xmltv", gen, "--out", xml])

    programmes = []
    for p in ET.parse(xml).getroot().iter("programme"):
        start = datetime.datetime.strptime(p.get("start")[:14], "%Y%m%d%H%M%S")
        cats = [c.text or "" for c in p.findall("category")]
        programmes.append({"start": start, "channel": p.get("channel").split(".")[0], "title": p.findtext("title") or "",
                           "category": cats[0] if cats else ""})

    def line(p):
        return "%s\t%s\t%s\t%s" % (p["start"].strftime("%d.%m.%Y"), p["start"].strftime("%H:%M"), p["channel"], p["title"])

    def tvday(p):
        # The stored day of a telecast: the TV day from 06:00.
        s = p["start"]
        return (s - datetime.timedelta(hours=6)).date()

    def fold(s):
        return "".join(c.lower() if "A" <= c <= "Z" else c for c in s)

    def quovix(*opts):
        p = run([args.search, "--program", app] + list(opts), ok=(0, 1))
        return sorted(p.stdout.decode("utf-8").splitlines())

    def days(first, last):
        return lambda p: first <= tvday(p) <= last

    d0, d1 = today - datetime.timedelta(days=2), today + datetime.timedelta(days=3)
    all_days = ["--date-from", d0.strftime("%d.%m.%Y"), "--date-to", d1.strftime("%d.%m.%Y")]
    channels = sorted({p["channel"] for p in programmes})

    def check(name, opts, keep):
        got = quovix(*opts)
        want = sorted(line(p) for p in programmes if keep(p))
        print("%s: %d Treffer" % (name, len(want)))
        if got != want or not want:
            failures.append("%s: quovix-search %d lines, oracle %d; first difference %s" % (
                name, len(got), len(want), sorted(set(got) ^ set(want))[:3]))

    check("title substring", ["nachrichten"] + all_days,
          lambda p: "nachrichten" in fold(p["title"]) and days(d0, d1)(p))
    check("title wildcard", ["r*see"] + all_days,
          lambda p: re.search("r.*see", fold(p["title"])) and days(d0, d1)(p))
    check("channel restriction", ["--channels", ",".join(channels[:2])] + all_days,
          lambda p: p["channel"] in channels[:2] and days(d0, d1)(p))
    check("category", ["--categories", "Spielfilme"] + all_days,
          lambda p: fold(p["category"]) == "spielfilme" and days(d0, d1)(p))
    check("evening block", ["--blocks", "evening"] + all_days,
          lambda p: 18 <= p["start"].hour and days(d0, d1)(p))
    check("from and to", ["--from", "20:15", "--to", "22:00"] + all_days,
          lambda p: (20, 15) <= (p["start"].hour, p["start"].minute) <= (22, 0) and days(d0, d1)(p))
    check("date range", ["--date-from", today.strftime("%d.%m.%Y"),
                         "--date-to", (today + datetime.timedelta(days=1)).strftime("%d.%m.%Y")],
          days(today, today + datetime.timedelta(days=1)))
    check("today", ["--days", "today"], days(today, today))

    # tv_grep where it can say the same: a title search over every day, and a channel.
    if shutil.which("tv_grep"):
        out = os.path.join(tmp, "grep.xml")
        for name, grep, opts in [
                ("tv_grep title", ["--ignore-case", "--title", "Nachrichten"], ["Nachrichten"]),
                ("tv_grep channel", ["--channel-id", channels[0] + ".quovix"], ["--channels", channels[0]])]:
            run(["tv_grep", "--output", out] + grep + [xml])
            want = sorted(line({"start": datetime.datetime.strptime(p.get("start")[:14], "%Y%m%d%H%M%S"),
                                "channel": p.get("channel").split(".")[0], "title": p.findtext("title") or ""})
                          for p in ET.parse(out).getroot().iter("programme"))
            got = quovix(*(opts + all_days))
            print("%s: %d Treffer" % (name, len(want)))
            if got != want or not want:
                failures.append("%s: quovix-search %d lines, tv_grep %d" % (name, len(got), len(want)))
    else:
        print("tv_grep fehlt: nur der eigene Leser als Vergleich")

    # Errors: German, exit status 2; no hit: 1.
    for bad in (["["], ["--bogus"], ["--days", "gestern"]):
        p = run([args.search, "--program", app] + bad, ok=(2,))
        if not p.stderr.decode("utf-8").startswith("quovix-search: "):
            failures.append("error text for %s" % bad)
    run([args.search, "--program", app, "zzqqxx"] + all_days, ok=(1,))
    run([args.search, "--program", os.path.join(tmp, "missing"), "x"], ok=(2,))
finally:
    shutil.rmtree(tmp, ignore_errors=True)

for f in failures:
    print("FEHLER:", f)
sys.exit(1 if failures else 0)
