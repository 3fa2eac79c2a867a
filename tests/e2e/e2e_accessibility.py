#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window and the version box as a screen reader finds them over
# AT-SPI: names and roles of the menus, the text box, the status panels and
# the version box; panel 3's press action; and the events the panels raise.
# Run inside xsession.sh + a11ysession.sh. Usage: e2e_accessibility.py TALTROVE VERSION
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

BINARY, VERSION = sys.argv[1], sys.argv[2]
major, minor, _, revision = (int(part) for part in VERSION.split('.'))
VERSION_TEXT = 'Version %d.%02d.%04d' % (major, minor, revision)

# The menus as a screen reader reads them: access keys without their "&".
MENUS = [
    ('ファイル(F)', ['ファイルを開く(O)', 'ファイルから追加(A)', '内容を保存(S)', '内容を消去(C)', '', '終了(X)']),
    ('設定(R)', ['見張り番', '改行コードの有無', '表示行数で改行', 'ステータスバー', ('横幅', ['40', '60', '80']),
                '貼り付けたら次の行へ']),
    ('ヘルプ(H)', ['バージョン情報(V)']),
]

failures = []


def check(what, ok, detail=''):
    print('%s %s%s' % ('PASS' if ok else 'FAIL', what, (': ' + detail) if detail else ''), flush=True)
    if not ok:
        failures.append(what)


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def wait_for(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.05)


def fresh(node):
    node.clear_cache()
    return node


def name(node):
    return fresh(node).name


def role(node):
    return node.getRoleName()


def children(node):
    return [node[i] for i in range(fresh(node).childCount)]


def find(node, predicate):
    """The first node below `node`, depth first, for which predicate holds."""
    for child in children(node):
        if child is None:
            continue
        if predicate(child):
            return child
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def has_state(node, state):
    return fresh(node).getState().contains(state)


def xdotool(*args):
    subprocess.run(['xdotool', *args], check=True)


def dump(node, depth=0, out=None):
    """The tree as a screen reader sees it: role, name, description."""
    out = [] if out is None else out
    line = '  ' * depth + role(node) + ' "' + name(node) + '"'
    if node.description:
        line += ' (' + node.description + ')'
    out.append(line)
    for child in children(node):
        if child is not None:
            dump(child, depth + 1, out)
    return out


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_QPA_PLATFORM='xcb')
    program = subprocess.Popen([BINARY], env=env)
    try:
        run(program)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    print('%d failures' % len(failures))
    return 1 if failures else 0


class EventCounter:
    """Counts the AT-SPI object events each source raises while pumped."""

    def __init__(self, app):
        self.app = app
        self.events = []
        pyatspi.Registry.registerEventListener(self.heard, 'object', 'window')

    def heard(self, event):
        try:
            if event.source is not None and event.source.getApplication() == self.app:
                self.events.append((event.source, event.type))
        except Exception:  # a source gone meanwhile
            pass

    def during(self, seconds, action=None, until=None):
        """The events after `action` until `until` holds (10 s at most) and
        `seconds` more, as (source, type) pairs."""
        pump()
        self.events = []
        if action:
            action()
        if until:
            wait_for(until)
        pump(seconds)
        return list(self.events)


def menu_tree(node):
    """The menu items below `node` with their names, submenus as (name, items)."""
    items = []
    for child in children(node):
        r = role(child)
        if r in ('popup menu', 'menu'):
            items.extend(menu_tree(child))
        elif r == 'separator':
            items.append('')
        elif r in ('menu item', 'check menu item', 'radio menu item'):
            sub = menu_tree(child)
            items.append((name(child), sub) if sub else name(child))
    return items


def run(program):
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(lambda: next((a for a in children(desktop) if a is not None and a.name == 'taltrove'), None), 30)
    if app is None:
        check('the program appears on the accessibility bus', False)
        return
    frame = wait_for(lambda: next((w for w in children(app) if w is not None and role(w) == 'frame'), None))
    check('the main window is a frame named Taltrove', frame is not None and name(frame) == 'Taltrove')
    if frame is None:
        return
    print('The window as a screen reader sees it:')
    print('\n'.join(dump(frame)))
    xdotool('search', '--sync', '--onlyvisible', '--name', '^Taltrove$', 'windowactivate', '--sync')
    counter = EventCounter(app)

    menubar = find(frame, lambda n: role(n) == 'menu bar')
    check('every menu and item with its name', menubar is not None and menu_tree(menubar) == MENUS,
          repr(menu_tree(menubar)) if menubar is not None else 'no menu bar')

    box = find(frame, lambda n: role(n) == 'text')
    check('the text box is named for what it holds', box is not None and name(box) == 'クリップボードに送る文章',
          name(box) if box is not None else 'no text box')

    bar = find(frame, lambda n: role(n) == 'status bar')
    panels = [p for p in children(bar) if p is not None] if bar is not None else []
    check('the status bar holds three labels', [role(p) for p in panels] == ['label'] * 3,
          repr([role(p) for p in panels]))
    if len(panels) != 3 or box is None:
        return
    names = lambda: [name(p) for p in panels]
    check('panels 2 and 3 read 60 and CR at start', names()[1:] == ['60', 'CR'], repr(names()))

    xdotool('type', '--delay', '50', 'abc')
    check('panel 1 reads a typed line', wait_for(lambda: names()[0] == 'abc '), repr(names()))
    xdotool('key', 'F8')
    check('panel 2 reads the width after F8', wait_for(lambda: names()[1] == '80'), repr(names()))

    # Panel 3's press, both ways; the menu item's check mark is AddBreak.
    settings = next(c for c in children(menubar) if name(c) == '設定(R)')
    line_break = find(settings, lambda n: name(n) == '改行コードの有無')
    action = panels[2].queryAction()
    press = next((i for i in range(action.nActions) if action.getName(i).lower() == 'press'), None)
    check('panel 3 offers a press action', press is not None,
          repr([action.getName(i) for i in range(action.nActions)]))
    only_press = press is not None and all(
        'press' not in [p.queryAction().getName(i).lower() for i in range(p.queryAction().nActions)]
        for p in panels[:2])
    check('panels 1 and 2 offer none', only_press)
    if press is not None:
        action.doAction(press)
        off = wait_for(lambda: not has_state(line_break, pyatspi.STATE_CHECKED)
                       and not has_state(panels[2], pyatspi.STATE_SENSITIVE))
        check('pressing panel 3 turns the line break off and greys it', off)
        check('panel 1 then reads the line without its break', wait_for(lambda: names()[0] == 'abc'), repr(names()))
        action.doAction(press)
        on = wait_for(lambda: has_state(line_break, pyatspi.STATE_CHECKED)
                      and has_state(panels[2], pyatspi.STATE_SENSITIVE))
        check('pressing the greyed panel 3 turns it back on', on)
        wait_for(lambda: names()[0] == 'abc ')

    # Events: none while idle with a long text, one per panel that changed.
    # 2,000 lines of 106 code units and a short last one: 214,005 in all.
    lines = ['%s %04d' % ('あいうえお' * 10, i) + 'x' * 51 for i in range(2000)] + ['short']
    text = '\n'.join(lines)
    box.queryEditableText().setTextContents(text)
    wait_for(lambda: box.queryText().characterCount == len(text), 20)
    box.queryText().setCaretOffset(len(lines[0]) + 1 + 10)  # line 2
    check('panel 1 reads the line of the caret', wait_for(lambda: ' 0001' in names()[0]), repr(names()[0][:20]))
    pump(1)
    idle = counter.during(3)
    print('idle, %d characters: %d events in 3 s' % (len(text), len(idle)))
    check('no event while idle with a long text', not idle, repr(sorted({t for _, t in idle})))

    def per_panel(events):
        return [sum(1 for source, _ in events if source == p) for p in panels]

    def event_types(events):
        return sorted({t for _, t in events})

    caret_line = counter.during(1, lambda: xdotool('key', 'ctrl+End'), lambda: names()[0] == 'short ')
    print('caret to the last line: panel events', per_panel(caret_line), event_types(caret_line))
    check('a new caret line raises one event, on panel 1', per_panel(caret_line) == [1, 0, 0],
          repr(per_panel(caret_line)))
    check('panel 1 reads the new line', names()[0] == 'short ', repr(names()[0][:20]))
    caret = box.queryText().caretOffset
    same = counter.during(1, lambda: xdotool('key', 'Left'), lambda: box.queryText().caretOffset == caret - 1)
    check('a caret move on the same line raises none', per_panel(same) == [0, 0, 0], repr(per_panel(same)))
    width = counter.during(1, lambda: xdotool('key', 'F6'), lambda: names()[1] == '60')
    print('F6: panel events', per_panel(width), event_types(width))
    # The short line folds at 80 and at 60 alike: only the width changes.
    check('F6 raises one event, on panel 2', per_panel(width) == [0, 1, 0], repr(per_panel(width)))
    check('panel 2 reads 60', names()[1] == '60', repr(names()[1]))
    box.queryEditableText().setTextContents('')

    # The version box, heard whole as it opens.
    help_menu = find(next(c for c in children(menubar) if name(c) == 'ヘルプ(H)'), lambda n: role(n) == 'popup menu')
    check('the help menu is closed at first', not has_state(help_menu, pyatspi.STATE_SHOWING))
    xdotool('key', 'alt+h')
    check('Alt+H opens the help menu', wait_for(lambda: has_state(help_menu, pyatspi.STATE_SHOWING)))
    xdotool('key', 'v')
    dialog = wait_for(lambda: next((w for w in children(app) if w is not None and role(w) == 'dialog'), None))
    check('the version box opens as a dialog', dialog is not None)
    if dialog is not None:
        print('\n'.join(dump(dialog)))
        check('its description holds the name and version', dialog.description == 'Taltrove ' + VERSION_TEXT,
              repr(dialog.description))
        labels = [name(n) for n in children(dialog) if n is not None and role(n) == 'label']
        check('its labels read the same', 'Taltrove' in labels and VERSION_TEXT in labels, repr(labels))
        xdotool('key', 'Return')
        check('Return closes it', wait_for(lambda: not any(w is not None and role(w) == 'dialog'
                                                            for w in children(app))))


if __name__ == '__main__':
    sys.exit(main())
