#!/usr/bin/env python3
"""Writes a realistic product tree: text, XML, incompressible data, real PE files, nested folders,
Chinese names, empty files. Deterministic for a given seed.
usage: gen_product.py OUT_DIR TOTAL_MB FILE_COUNT PE_SOURCE_DIR"""
import os
import random
import sys

out, total_mb, count, pe_dir = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rng = random.Random(20261216)
budget = total_mb * 1024 * 1024
words = ("sorbix tovra cloud storage sync folder file upload download share link account quota "
         "network retry chunk block hash index cache client server session token").split()
pe_files = sorted(os.path.join(pe_dir, f) for f in os.listdir(pe_dir) if f.endswith(".dll"))
folders = ["Tovra"] + ["Tovra/" + p for p in ("res", "res/skin", "res/skin/img", "lang", "lang/zh-CN",
                                                "plugins", "plugins/net", "doc", "驱动", "资源/图标")]
cn = ["配置", "说明", "资源", "图标", "文件", "同步", "下载"]
written = 0
for i in range(count):
    folder = folders[i % len(folders)]
    kind = rng.random()
    if i % 97 == 0:
        name, data = f"empty_{i}.txt", b""
    elif kind < 0.08 and pe_files:
        src = pe_files[(i * 7) % len(pe_files)]
        name = f"mod_{i}.{'exe' if i % 3 == 0 else 'dll'}"
        data = open(src, "rb").read()
    elif kind < 0.40:
        n = rng.randint(2_000, 60_000)
        data = (" ".join(rng.choice(words) for _ in range(n // 6)) + "\n").encode()
        name = f"{rng.choice(cn)}_{i}.txt" if i % 5 == 0 else f"text_{i}.txt"
    elif kind < 0.60:
        n = rng.randint(50, 800)
        rows = "".join(f'  <entry id="{k}" name="{rng.choice(words)}" value="{rng.randint(0, 99999)}"/>\n'
                       for k in range(n))
        data = f'<?xml version="1.0" encoding="UTF-8"?>\n<table>\n{rows}</table>\n'.encode()
        name = f"data_{i}.xml"
    else:
        data = os.urandom(rng.randint(20_000, 120_000))
        name = f"blob_{i}.bin"
    remaining = budget - written
    if remaining <= 0 and data:
        data = data[:64]
    path = os.path.join(out, folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    written += len(data)
# Fill up to the budget with incompressible data in a few larger files.
k = 0
while written < budget:
    n = min(4 * 1024 * 1024, budget - written)
    with open(os.path.join(out, "Tovra", "res", f"pack_{k}.dat"), "wb") as f:
        f.write(os.urandom(n))
    written += n
    k += 1
print(f"{out}: {written / 1048576:.1f} MiB")
