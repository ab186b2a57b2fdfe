#!/usr/bin/python3
"""Checks the window through the accessibility bus (AT-SPI), the way Orca or a GUI test tool
reaches it: every control can be found by role and name and operated by its action.

How to run: `tools/a11y-check.sh [BUILD_DIR]` starts the program in a private X display and
private buses with a prepared history (a ready row and a failed row), an update on offer and no
credential store (so it is signed out), then runs this script. The script alone,
`/usr/bin/python3 tools/a11y-check.py`, checks a program already running on the current
accessibility bus; it expects that same state, and it presses buttons of the window (it
dismisses the update banner, changes the track, removes a row and opens dialogs).

It prints the controls it sees (role, name, description, actions, states), then one line per
check, and exits with 0 when every check passed, 1 otherwise.
Needs the Debian package python3-pyatspi (run with the system's /usr/bin/python3).
"""

import os
import shutil
import subprocess
import sys
import time

import pyatspi

SIGNED_OUT_HINT = "Connecte-toi à Google d'abord"
TRACKS = ["Test interne", "Test fermé (alpha)", "Test ouvert (bêta)", "Production"]

# Roles a user operates; each must carry a name and an action a screen reader can call.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_MENU,
}
PRESS_NAMES = {"press", "click", "activate"}
# The controls that must be reachable in the prepared state at every window size.
EXPECTED_CONTROLS = [
    (pyatspi.ROLE_PUSH_BUTTON, "Ajouter des fichiers .aab"),
    (pyatspi.ROLE_COMBO_BOX, "App"),
    (pyatspi.ROLE_PUSH_BUTTON, "Se connecter avec Google"),
    (pyatspi.ROLE_COMBO_BOX, "Canal"),
    (pyatspi.ROLE_PUSH_BUTTON, "Envoyer"),
    (pyatspi.ROLE_PUSH_BUTTON, "Réessayer"),
]

failures = []


def check(condition, text):
    print(("ok    " if condition else "ÉCHEC ") + text)
    if not condition:
        failures.append(text)
    return condition


def wait_for(predicate, timeout=8.0):
    """The program answers on its own thread: poll the tree until it shows what is expected."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:  # an object can go away while it is being read
            value = None
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.2)


def states(node):
    return node.getState()


def showing(node):
    state = states(node)
    return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)


def sensitive(node):
    state = states(node)
    return state.contains(pyatspi.STATE_SENSITIVE) and state.contains(pyatspi.STATE_ENABLED)


def action_names(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    """Calls the node's press action the way a screen reader does; False when it has none."""
    try:
        action = node.queryAction()
    except NotImplementedError:
        return False
    for i in range(action.nActions):
        if action.getName(i).lower() in PRESS_NAMES:
            return bool(action.doAction(i))
    return False


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_all(root, role=None, name=None, only_showing=True):
    found = []
    for node, _ in walk(root):
        if role is not None and node.getRole() != role:
            continue
        if name is not None and node.name != name:
            continue
        if only_showing and not showing(node):
            continue
        found.append(node)
    return found


def find_one(root, role=None, name=None):
    nodes = find_all(root, role, name)
    return nodes[0] if nodes else None


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "vantrove" and app.childCount > 0:
            return app
    return None


def describe(node):
    state = states(node)
    flags = [
        label
        for label, value in (
            ("sensible", pyatspi.STATE_SENSITIVE),
            ("focusable", pyatspi.STATE_FOCUSABLE),
            ("coché", pyatspi.STATE_CHECKED),
        )
        if state.contains(value)
    ]
    text = f"[{node.getRoleName()}] {node.name!r}"
    if node.description:
        text += f" desc={node.description!r}"
    actions = sorted(set(action_names(node)))
    if actions:
        text += f" actions={actions}"
    if flags:
        text += " " + ",".join(flags)
    return text


def print_tree(app):
    print("— Arbre accessible (objets affichés) —")
    for node, depth in walk(app):
        if depth == 0 or showing(node):
            print("  " * depth + describe(node))


def check_controls(app):
    controls = [n for n, _ in walk(app) if n.getRole() in CONTROL_ROLES and showing(n)]
    check(len(controls) > 0, "des contrôles sont visibles dans l'arbre")
    for node in controls:
        label = f"{node.getRoleName()} {node.name!r}"
        check(node.name.strip() != "", f"{label} a un nom accessible")
        if node.getRole() == pyatspi.ROLE_COMBO_BOX:
            continue  # checked by operating them below
        names = {n.lower() for n in action_names(node)}
        check(bool(names & PRESS_NAMES), f"{label} a une action « press »")


def check_window(app):
    frame = find_one(app, pyatspi.ROLE_FRAME, "Vantrove")
    check(frame is not None, "la fenêtre « Vantrove » est un cadre (frame)")

    check(find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Ajouter des fichiers .aab") is not None,
          "le bouton « + » porte le nom de son infobulle")
    check(find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Fermer") is not None,
          "le bouton de fermeture du bandeau de mise à jour s'appelle « Fermer »")
    check(find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Installer") is not None,
          "le bouton « Installer » est présent")
    check(find_one(app, pyatspi.ROLE_COMBO_BOX, "Canal") is not None,
          "le choix du canal s'appelle « Canal »")
    check(find_one(app, pyatspi.ROLE_COMBO_BOX, "App") is not None,
          "le filtre des apps s'appelle « App »")
    check(find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Se connecter avec Google") is not None,
          "le bouton de connexion est présent (session déconnectée)")

    lists = find_all(app, pyatspi.ROLE_LIST)
    check(len(lists) == 1, "la liste des builds a le rôle liste")
    if not lists:
        return
    rows = lists[0]
    check(rows.name.strip() != "", "la liste des builds a un nom")
    check(find_one(rows, pyatspi.ROLE_LABEL, "Notes") is not None
          and find_one(rows, pyatspi.ROLE_LABEL, "com.example.maps") is not None,
          "les deux lignes de l'historique sont dans la liste")

    for title in ("Envoyer", "Réessayer"):
        button = find_one(rows, pyatspi.ROLE_PUSH_BUTTON, title)
        if not check(button is not None, f"la ligne a un bouton « {title} »"):
            continue
        check(not sensitive(button), f"« {title} », grisé, est dit désactivé")
        check(button.description == SIGNED_OUT_HINT,
              f"« {title} » désactivé dit pourquoi dans sa description ({button.description!r})")
    menus = find_all(rows, pyatspi.ROLE_PUSH_BUTTON, "Options")
    check(len(menus) == 2, "chaque ligne a un bouton de menu nommé « Options »")


def check_track_choice(app):
    combo = find_one(app, pyatspi.ROLE_COMBO_BOX, "Canal")
    if combo is None:
        return
    check(press(combo), "« press » sur le choix du canal est accepté")
    entry = wait_for(lambda: find_one(app, None, "Production") if len(
        [n for n in TRACKS if find_one(app, None, n) is not None]) == 4 else None)
    if not check(entry is not None, "le choix du canal ouvert montre les quatre canaux"):
        return
    check(press(entry), "« press » sur l'entrée « Production » est accepté")
    chosen = wait_for(lambda: combo_text(combo) == "Production")
    check(chosen, f"le canal choisi par AT-SPI est « Production » ({combo_text(combo)!r})")


def combo_text(combo):
    """The choice shown in a combo box: its text field or label, as a screen reader reads it."""
    for node, depth in walk(combo):
        if depth == 0:
            continue
        try:
            value = node.queryText().getText(0, -1)
        except NotImplementedError:
            value = node.name if node.getRole() == pyatspi.ROLE_LABEL else ""
        if value:
            return value
    return combo.description


def check_dismiss_update(app):
    close = find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Fermer")
    if close is None:
        return
    check(press(close), "« press » sur « Fermer » est accepté")
    gone = wait_for(lambda: find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Installer") is None)
    check(gone, "« press » sur « Fermer » retire le bandeau de mise à jour")


def check_menu_bar(app):
    bar_items = [n for n, _ in walk(app) if n.name == "Vantrove" and showing(n)
                 and n.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
                                     pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_PUSH_BUTTON)]
    if not check(len(bar_items) > 0, "le menu « Vantrove » de la barre de menus est dans l'arbre"):
        return
    check(press(bar_items[0]), "« press » sur le menu « Vantrove » est accepté")
    about = wait_for(lambda: find_one(app, pyatspi.ROLE_MENU_ITEM, "À propos de Vantrove"))
    if not check(about is not None, "le menu ouvert montre « À propos de Vantrove »"):
        return
    for title in ("Rechercher les mises à jour…", "Client OAuth…", "Quitter"):
        check(find_one(app, pyatspi.ROLE_MENU_ITEM, title) is not None,
              f"le menu ouvert montre « {title} »")
    check(press(about), "« press » sur « À propos de Vantrove » est accepté")
    dialog = wait_for(lambda: next((n for n, _ in walk(app) if n.name.startswith("Version ")
                                    and showing(n)), None))
    check(dialog is not None, "la boîte « À propos » s'ouvre et montre la version")
    ok = wait_for(lambda: find_one(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    if check(ok is not None, "la boîte « À propos » a un bouton « OK »"):
        press(ok)
        closed = wait_for(lambda: not any(n.name.startswith("Version ") and showing(n)
                                          for n, _ in walk(app)))
        check(closed, "« press » sur « OK » ferme la boîte « À propos »")


def check_oauth_client_dialog(app):
    """No OAuth client is configured: "Se connecter avec Google" opens "Client OAuth Google"."""
    sign_in = find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Se connecter avec Google")
    if not check(sign_in is not None, "le bouton « Se connecter avec Google » est là"):
        return
    check(press(sign_in), "« press » sur « Se connecter avec Google » est accepté")
    importer = wait_for(lambda: find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Importer le fichier JSON…"))
    if not check(importer is not None,
                 "sans client OAuth, la connexion ouvre « Client OAuth Google » avec « Importer le fichier JSON… »"):
        return
    # The secret is masked until shown: a password field, with its name.
    masked = find_one(app, pyatspi.ROLE_PASSWORD_TEXT, "Code secret du client")
    check(masked is not None, "le code secret masqué est un champ de mot de passe nommé")
    show = find_one(app, pyatspi.ROLE_CHECK_BOX, "Afficher le code secret")
    if check(show is not None, "la boîte du client OAuth a « Afficher le code secret »"):
        check(press(show), "« press » sur « Afficher le code secret » est accepté")
    for roles, name in (((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), "ID client"),
                        ((pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), "Code secret du client"),
                        ((pyatspi.ROLE_PUSH_BUTTON,), "Enregistrer")):
        found = [n for n in find_all(app, None, name) if n.getRole() in roles]
        check(bool(found), f"la boîte du client OAuth a « {name} »")
    check_controls(app)
    closers = find_all(app, pyatspi.ROLE_PUSH_BUTTON, "Fermer")
    closer = next((n for n in closers if extents(n)[1] > extents(importer)[1]), None)
    if check(closer is not None, "la boîte du client OAuth a un bouton « Fermer »"):
        press(closer)
        closed = wait_for(lambda: find_one(app, pyatspi.ROLE_PUSH_BUTTON,
                                           "Importer le fichier JSON…") is None)
        check(closed, "« press » sur « Fermer » ferme la boîte du client OAuth")


def check_row_menu(app):
    rows = find_one(app, pyatspi.ROLE_LIST)
    menus = rows and find_all(rows, pyatspi.ROLE_PUSH_BUTTON, "Options")
    if not menus or len(menus) < 2:
        return
    # The second row is the failed one, com.example.maps.
    check(press(menus[1]), "« press » sur « Options » est accepté")
    remove = wait_for(lambda: find_one(app, pyatspi.ROLE_MENU_ITEM, "Retirer de la liste"))
    if not check(remove is not None, "le menu de la ligne montre « Retirer de la liste »"):
        return
    check(find_one(app, pyatspi.ROLE_MENU_ITEM, "Afficher dans le dossier") is not None,
          "le menu de la ligne montre « Afficher dans le dossier »")
    check(press(remove), "« press » sur « Retirer de la liste » est accepté")
    gone = wait_for(lambda: find_one(rows, pyatspi.ROLE_LABEL, "com.example.maps") is None)
    check(gone and find_one(rows, pyatspi.ROLE_LABEL, "Notes") is not None,
          "« press » sur « Retirer de la liste » retire cette ligne seulement")


def check_file_dialog(app):
    add = find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Ajouter des fichiers .aab")
    if add is None:
        return
    check(press(add), "« press » sur « + » est accepté")

    def dialog():
        desktop = pyatspi.Registry.getDesktop(0)
        for node, _ in walk(app):
            if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER) \
                    and node.name == "Ajouter des fichiers .aab" and showing(node):
                return node
        for i in range(desktop.childCount):
            other = desktop.getChildAtIndex(i)
            if other is not None and other is not app:
                for node, _ in walk(other):
                    if node.getRole() == pyatspi.ROLE_FILE_CHOOSER:
                        return node
        return None

    found = wait_for(dialog)
    check(found is not None, "« press » sur « + » ouvre la boîte de choix de fichiers")
    if found is None:
        return
    print("  boîte ouverte : " + describe(found))
    for node, depth in walk(found):
        if depth > 0 and showing(node) and node.getRole() in CONTROL_ROLES:
            print("  " * (depth + 1) + describe(node))
    check(find_one(found, pyatspi.ROLE_PUSH_BUTTON, "Ajouter") is not None,
          "la boîte de choix de fichiers a un bouton « Ajouter »")
    cancel = find_one(found, pyatspi.ROLE_PUSH_BUTTON, "Annuler")
    if check(cancel is not None, "la boîte de choix de fichiers a un bouton « Annuler »"):
        press(cancel)
        check(wait_for(lambda: not showing(found)), "« Annuler » ferme la boîte de choix")


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def content_box(app):
    """The window's content area on the screen: the frame less the menu bar."""
    frame = find_one(app, pyatspi.ROLE_FRAME, "Vantrove")
    x, y, w, h = extents(frame)
    bar = find_one(frame, pyatspi.ROLE_MENU_BAR)
    if bar is not None:
        _, by, _, bh = extents(bar)
        h -= by + bh - y
        y = by + bh
    return x, y, w, h


def check_layout(app, size):
    """Every named control is showing and lies wholly inside the window's content area."""
    x, y, w, h = content_box(app)
    print(f"  zone de contenu à {size} : {w}×{h} en ({x}, {y})")
    for role, name in EXPECTED_CONTROLS:
        nodes = [n for n, _ in walk(app) if n.getRole() == role and n.name == name]
        if not check(nodes, f"{size} : « {name} » est dans l'arbre"):
            continue
        check(any(showing(n) for n in nodes), f"{size} : « {name} » est affiché")
    for node, _ in walk(app):
        if node.getRole() not in CONTROL_ROLES or not showing(node) or not node.name.strip():
            continue
        if node.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU):
            continue  # the menu bar's entries sit above the content area
        nx, ny, nw, nh = extents(node)
        inside = nx >= x and ny >= y and nx + nw <= x + w and ny + nh <= y + h
        check(inside, f"{size} : « {node.name} » ({node.getRoleName()}) est dans la fenêtre "
                      f"({nw}×{nh} en ({nx}, {ny}))")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=False, capture_output=True, text=True)


def resize_window(app, width, height):
    """Resizes the program's window as a window manager would (there is none on Xvfb)."""
    found = xdotool("search", "--name", "^Vantrove$")
    ids = found.stdout.split()
    if not check(bool(ids), "xdotool trouve la fenêtre « Vantrove »"):
        return False
    for window in ids:
        xdotool("windowsize", window, str(width), str(height))
    frame = find_one(app, pyatspi.ROLE_FRAME, "Vantrove")
    resized = wait_for(lambda: extents(frame)[2] == width)
    check(resized, f"la fenêtre a la largeur {width} ({extents(frame)[2]})")
    time.sleep(0.5)  # the layout follows on the next frame
    return resized


def click_centre(node):
    """A real click of the mouse, through the X server, in the middle of a control."""
    x, y, w, h = extents(node)
    xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    xdotool("click", "1")


def check_real_clicks(app, size):
    combo = find_one(app, pyatspi.ROLE_COMBO_BOX, "Canal")
    if combo is None:
        return
    click_centre(combo)
    opened = wait_for(lambda: find_one(app, None, "Test ouvert (bêta)"))
    check(opened is not None, f"{size} : un clic de souris sur « Canal » ouvre la liste")
    if opened is not None:
        click_centre(opened)
        chosen = wait_for(lambda: combo_text(combo) == "Test ouvert (bêta)")
        check(chosen, f"{size} : un clic sur « Test ouvert (bêta) » le choisit ({combo_text(combo)!r})")


def check_quit(app):
    """Vantrove ▸ Quitter, pressed as a screen reader does, ends the program."""
    pid = int(os.environ.get("VANTROVE_A11Y_PID", "0"))
    bar_items = [n for n, _ in walk(app) if n.name == "Vantrove" and showing(n)
                 and n.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
                                     pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_PUSH_BUTTON)]
    if not check(bool(bar_items), "le menu « Vantrove » est là pour quitter"):
        return
    press(bar_items[0])
    quit_item = wait_for(lambda: find_one(app, pyatspi.ROLE_MENU_ITEM, "Quitter"))
    if not check(quit_item is not None, "le menu ouvert montre « Quitter »"):
        return
    check(press(quit_item), "« press » sur « Quitter » est accepté")
    if pid <= 0:
        print("note  pid du programme inconnu : sa fin n'est pas vérifiée")
        return

    def ended():
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        # A child that has exited but not been reaped yet is a zombie: it has quit.
        try:
            with open(f"/proc/{pid}/stat") as stat:
                return stat.read().split(") ")[1].startswith("Z")
        except OSError:
            return True

    check(wait_for(ended, timeout=10.0), "« press » sur « Quitter » termine le programme")


def main():
    app = wait_for(find_application, timeout=30.0)
    if app is None:
        print("ÉCHEC le programme « vantrove » n'est pas sur le bus d'accessibilité")
        return 1
    # The update check and the history load finish shortly after the window appears.
    wait_for(lambda: find_one(app, pyatspi.ROLE_PUSH_BUTTON, "Installer"), timeout=10.0)
    print_tree(app)
    print("— Vérifications —")
    check_controls(app)
    check_window(app)
    check_layout(app, "620")
    # The same window at its minimum width; the remaining checks run there.
    if shutil.which("xdotool") is None:
        check(False, "xdotool est installé (redimensionnement et vrais clics)")
    elif resize_window(app, 460, 560):
        print_tree(app)
        check_layout(app, "460")
        check_controls(app)
        check_real_clicks(app, "460")
    check_track_choice(app)
    check_dismiss_update(app)
    check_menu_bar(app)
    check_oauth_client_dialog(app)
    check_row_menu(app)
    check_file_dialog(app)
    check_quit(app)
    print(f"— {len(failures)} échec(s) —")
    for text in failures:
        print("  " + text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
