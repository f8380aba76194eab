#!/usr/bin/env python3
"""Writes the user's manual's page of the JSON API (manual/api.html) from the OpenAPI document
compiled into the program (src/ui/openapi_document.cpp). Run it after changing the document;
the API's test checks that the page lists every route of the document."""
import html
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "src" / "ui" / "openapi_document.cpp"
PAGE = ROOT / "manual" / "api.html"

RULES = """<h2 id="rules">Rules for every request</h2>
<ul>
<li><b>Address.</b> <code>tavora serve</code> listens on 127.0.0.1:8080 unless <code>--ui-host</code>
and <code>--ui-port</code> say otherwise. A request whose <code>Host</code> header names another
host is refused (403, code 804): a name that a foreign site could make point at this computer
cannot reach the API.</li>
<li><b>Token.</b> Every request that changes something (POST) carries the session token in the
header <code>X-Tavora-Token</code>. The token is new at every start of the program; a page of the
application, or a program on this computer, takes it from <code>GET /api/session</code>. A missing
or wrong token is refused (403, code 805).</li>
<li><b>Origin.</b> A state-changing request that has an <code>Origin</code> header must come from
the application's own origin (<code>http://</code> + the Host header, for example
<code>http://127.0.0.1:8080</code>); any other is refused (403, code 806). Browsers always send
it, so a page of another site cannot start, stop or change anything.</li>
<li><b>Bodies</b> are JSON, state their length and stay under 64 KiB (a chart's JPEG picture
for <code>/api/export/jpg</code> under 16 MiB); a larger one is refused before it is read (413,
code 807).</li>
<li><b>Refusals</b> answer <code>{"error": {"code": N, "text": "..."}}</code> with their HTTP
status and are reported in the message list under the same code.</li>
<li><b>Reads never wait for the solver:</b> they answer from the latest published output.</li>
</ul>
<p>From a script on the same computer:</p>
<pre>token=$(curl -s http://127.0.0.1:8080/api/session | sed 's/.*"token":"\\([^"]*\\)".*/\\1/')
curl -s http://127.0.0.1:8080/api/link/outputs
curl -s -X POST -H "X-Tavora-Token: $token" -H "Origin: http://127.0.0.1:8080" \\
     -H "Content-Type: application/json" \\
     -d '{"values": {"speed": 0.9}, "source": "my tool"}' http://127.0.0.1:8080/api/transient</pre>
<p>The whole document, with the form of every body and answer, is served at
<a href="/api/openapi.json"><code>/api/openapi.json</code></a> (OpenAPI 3).</p>
"""


def document():
    text = SOURCE.read_text(encoding="utf-8")
    start = text.index('R"json(') + len('R"json(')
    return json.loads(text[start:text.index(')json"', start)])


def parameters(op):
    out = []
    for p in op.get("parameters", []):
        schema = p.get("schema", {})
        values = " | ".join(map(str, schema.get("enum", []))) or p.get("example", "")
        where = "path" if p["in"] == "path" else "query"
        out.append(f"<code>{html.escape(p['name'])}</code> ({where}{': ' + html.escape(str(values)) if values else ''}) "
                   f"{html.escape(p.get('description', ''))}")
    return "<br>".join(out)


def statuses(op):
    return ", ".join(f"{code}" for code in op["responses"])


def page(doc):
    tags = {}
    for path, item in doc["paths"].items():
        for method, op in item.items():
            tags.setdefault(op["tags"][0], []).append((method.upper(), path, op))
    parts = ["""<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Tavora — the JSON API</title>
<link rel="stylesheet" href="manual.css">
</head>
<body>
<!-- Written by scripts/api_manual.py from the program's OpenAPI document; edit the document. -->
<h1>Tavora — the JSON API</h1>
<p><a href="index.html">The user's manual</a>. The web user interface, its editors, the forecast
and the plant link (<code>tavora link</code>) all work through this API of <code>tavora serve</code>.
Other programs on the same computer may use it too, under the same rules.</p>
""", RULES, "<h2 id=\"routes\">Routes</h2>\n"]
    for tag, ops in tags.items():
        parts.append(f"<h3>{html.escape(tag)}</h3>\n<table>\n<tr><th>Request</th><th>What it does</th>"
                     "<th>Parameters</th><th>Answers</th></tr>\n")
        for method, path, op in ops:
            token = " (token)" if op.get("security") else ""
            parts.append(f"<tr><td><code>{method} {html.escape(path)}</code>{token}</td>"
                         f"<td><b>{html.escape(op['summary'])}.</b> {html.escape(op['description'])}</td>"
                         f"<td>{parameters(op)}</td><td>{statuses(op)}</td></tr>\n")
        parts.append("</table>\n")
    parts.append("</body>\n</html>\n")
    return "".join(parts)


if __name__ == "__main__":
    PAGE.write_text(page(document()), encoding="utf-8")
    print(f"wrote {PAGE.relative_to(ROOT)}")
