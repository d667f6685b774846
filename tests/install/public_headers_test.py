#!/usr/bin/env python3
"""The install carries the public headers only, and they are enough: install the build into a
fresh prefix; the headers there must be exactly quorin/quorin.h, the headers the API reference
names, and what those include; every include of a quorin header in them must be installed too.
Then build, against the prefix alone (the sources copied elsewhere, so that quorin's tree is out
of reach), each installed header on its own, the notes example, the guide's samples and the
consumer application."""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from commands import run  # noqa: E402
from desktop import fail  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s+"(quorin/[^"]+)"', re.M)


def documented_headers(reference):
    """The headers of the API reference's table: `quorin/x/y.h`, and bare `z.h` beside a full name
    in the same row, which lives in that one's folder."""
    found = []
    for line in open(reference, encoding="utf-8"):
        if not line.startswith("| `quorin/"):
            continue
        first_cell = line.split("|")[1]
        names = re.findall(r"`([\w./]+\.h)`", first_cell + line.split("|")[2])
        folder = None
        for name in names:
            if "/" in name:
                folder = os.path.dirname(name)
                found.append(name)
            elif folder:
                found.append(folder + "/" + name)
    return found


def installed_headers(include_dir):
    out = set()
    for folder, _, files in os.walk(include_dir):
        for name in files:
            out.add(os.path.relpath(os.path.join(folder, name), include_dir))
    return out


def check_header_set(include_dir, roots):
    installed = installed_headers(include_dir)
    missing = sorted(r for r in roots if r not in installed)
    if missing:
        fail("the install lacks documented headers: %s" % missing)
    reached, stack, dangling = set(), list(roots), []
    while stack:
        header = stack.pop()
        if header in reached:
            continue
        reached.add(header)
        with open(os.path.join(include_dir, header), encoding="utf-8") as f:
            for included in INCLUDE.findall(f.read()):
                if included in installed:
                    stack.append(included)
                else:
                    dangling.append("%s includes %s, which is not installed" % (header, included))
    if dangling:
        fail("public headers reach internal ones:\n" + "\n".join(sorted(set(dangling))))
    extra = sorted(installed - reached)
    if extra:
        fail("the install carries headers no public one reaches: %s" % extra)
    print("%d public headers installed, all reached from %d documented ones" % (len(installed), len(roots)),
          flush=True)
    return sorted(installed)


PROJECT = """cmake_minimum_required(VERSION 3.25)
project(quorin_public_headers LANGUAGES CXX)
find_package(quorin 1 CONFIG REQUIRED)

# Each public header compiles on its own.
file(GLOB header_units "${CMAKE_CURRENT_SOURCE_DIR}/headers/*.cpp")
add_library(each_header OBJECT ${header_units})
target_link_libraries(each_header PRIVATE quorin::quorin)

# app(NAME n SOURCES ... [PAGE file NAMESPACE ns])
function(app)
  cmake_parse_arguments(A "" "NAME;PAGE;NAMESPACE" "SOURCES" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_link_libraries(${A_NAME} PRIVATE quorin::quorin)
  quorin_build_mode(TARGET ${A_NAME} MODE prod)
  if(A_PAGE)
    quorin_embed_frontend(TARGET ${A_NAME} NAMESPACE ${A_NAMESPACE} JS ${A_PAGE})
  endif()
endfunction()
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    source = os.path.realpath(args.source_dir)
    roots = ["quorin/quorin.h"] + documented_headers(os.path.join(source, "docs", "build-modes-and-install.md"))

    with tempfile.TemporaryDirectory(prefix="quorin-headers-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        run("install", [args.cmake, "--install", args.build_dir, "--prefix", prefix], 120)
        headers = check_header_set(os.path.join(prefix, "include"), roots)

        project = os.path.join(tmp, "project")
        os.makedirs(os.path.join(project, "headers"))
        for i, header in enumerate(headers):
            with open(os.path.join(project, "headers", "h%02d.cpp" % i), "w") as f:
                f.write('#include "%s"\n' % header)
        # The applications' sources, in the layout they include each other by.
        src = os.path.join(project, "src")
        notes = os.path.join(src, "examples", "notes")
        os.makedirs(notes)
        for name in ["notes.h", "notes.cpp", "main.cpp"]:
            shutil.copy(os.path.join(source, "examples", "notes", name), notes)
        samples = os.path.join(project, "samples")
        shutil.copytree(os.path.join(source, "docs", "samples"), samples)
        consumer = os.path.join(project, "consumer")
        shutil.copytree(os.path.join(source, "tests", "consumer", "app"), consumer)
        page = os.path.join(project, "page.js")
        with open(page, "w") as f:
            f.write("// no page\n")
        with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
            f.write("app(NAME notes SOURCES src/examples/notes/main.cpp src/examples/notes/notes.cpp"
                    " PAGE %s NAMESPACE notes)\n" % page)
            # The guide's samples, each with its page where it has one (docs/samples/CMakeLists.txt).
            for sample, page_of in [("hello", ""), ("binding", " PAGE samples/binding.js NAMESPACE binding_page"),
                                    ("stores", " PAGE samples/stores.js NAMESPACE stores_page")]:
                f.write("app(NAME sample_%s SOURCES samples/%s.cpp%s)\n" % (sample, sample, page_of))
                f.write('target_include_directories(sample_%s PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/samples")\n' % sample)
            f.write("app(NAME consumer SOURCES consumer/main.cpp PAGE consumer/page.js NAMESPACE consumer)\n")

        build = os.path.join(tmp, "build")
        run("configure", [args.cmake, "-S", project, "-B", build, "-G", args.generator,
                          "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=" + args.cxx,
                          "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"], 120)
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            if "quorin_DIR:PATH=%s/lib/cmake/quorin" % prefix not in f.read():
                fail("find_package did not take quorin from the prefix")
        run("build", [args.cmake, "--build", build, "-j", "4"], 900)
    print("the public headers build the examples, the samples and the consumer on their own", flush=True)


if __name__ == "__main__":
    main()
