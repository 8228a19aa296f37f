#!/usr/bin/python3
"""What a screen reader reads of the running program through AT-SPI.

    accessible_tree.py main                 the toolbar's buttons, the counts
    accessible_tree.py about <home page>    the About box's texts, links, picture

Exits 0 when the tree holds what the user sees, 1 with the reasons otherwise.
Debian's python3 with python3-gi and gir1.2-atspi-2.0.
"""

import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP = "Drovik DLL Info"
# Their rows are many and say nothing of the controls drawn beside them.
SKIP_INSIDE = {"tree", "table", "menu bar"}


def nodes(obj, found):
    role = obj.get_role_name()
    found.append(obj)
    if role in SKIP_INSIDE:
        return found
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            nodes(child, found)
    return found


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == APP:
            return app
    return None


def window_named(title):
    app = application()
    if app is None:
        return None
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is not None and window.get_name() == title:
            return window
    return None


def described(obj):
    states = obj.get_state_set()
    return {
        "role": obj.get_role_name(),
        "name": obj.get_name(),
        "description": obj.get_description(),
        "enabled": states.contains(Atspi.StateType.ENABLED),
        "visible": states.contains(Atspi.StateType.VISIBLE),
    }


def tree_of(title, ready):
    """The described nodes of the window `title` once `ready` holds of them."""
    seen = []
    for _ in range(200):
        window = window_named(title)
        if window is not None:
            seen = [described(n) for n in nodes(window, [])]
            if ready(seen):
                return seen
        time.sleep(0.1)
    return seen


def of_role(seen, role):
    return [n for n in seen if n["role"] == role]


def check_main(problems):
    expected = [
        ("새로 고침(R)", "새로 고침 (F5)"),
        ("파일 속성(I)", "파일 속성 (Enter)"),
        ("프로세스 끝내기(T)", "프로세스 끝내기 (Del)"),
        ("도움말(H)", "도움말"),
        ("등록 정보(A)", "등록정보"),
        ("종료(X)", "종료"),
    ]
    seen = tree_of(APP, lambda s: len(of_role(s, "push button")) >= len(expected))
    buttons = [(n["name"], n["description"]) for n in of_role(seen, "push button")]
    if buttons != expected:
        problems.append(f"toolbar buttons {buttons}, not {expected}")
    for n in of_role(seen, "push button"):
        if not n["enabled"]:
            problems.append(f"button {n['name']!r} not enabled")
    if len(of_role(seen, "separator")) != 3:
        problems.append(f"{len(of_role(seen, 'separator'))} separators, not 3")
    labels = [n["name"] for n in of_role(seen, "label")]
    for pattern in (r"^ 실행중인 프로세서 : [1-9][0-9]*$", r"^ 프로세서가 사용중인 모듈 : [0-9]+$"):
        if not any(re.match(pattern, label) for label in labels):
            problems.append(f"no count caption like {pattern!r} among {labels}")


def check_about(home_page, problems):
    texts = ["Drovik DLL Info", "Copyright © Drovik Utility"]
    links = sorted([home_page, "Drovik Utility 네이버 카페"])
    seen = tree_of("등록 정보", lambda s: len(of_role(s, "link")) >= 2)
    labels = [n["name"] for n in of_role(seen, "label")]
    for text in texts:
        if text not in labels:
            problems.append(f"no text {text!r} among {labels}")
    if not any(re.match(r"^v[0-9]", label) for label in labels):
        problems.append(f"no version among {labels}")
    if not any("프리웨어" in label for label in labels):
        problems.append(f"no freeware notice among {labels}")
    found_links = sorted(n["name"] for n in of_role(seen, "link"))
    if found_links != links:
        problems.append(f"links {found_links}, not {links}")
    pictures = of_role(seen, "image")
    if len(pictures) != 1:
        problems.append(f"{len(pictures)} pictures, not the one")
    buttons = [n["name"] for n in of_role(seen, "push button")]
    if "확인" not in buttons:
        problems.append(f"no button 확인 among {buttons}")


def main():
    problems = []
    if sys.argv[1:2] == ["main"]:
        check_main(problems)
    elif sys.argv[1:2] == ["about"] and len(sys.argv) == 3:
        check_about(sys.argv[2], problems)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
