"""Language files the GUI tests make: en.ini with the dialogs' texts put in
another script (Russian, Japanese) or made longer, in UTF-8 as zelto-pack
reads them. Texts not named stay English."""
import os

import gui

# Every text the main dialog and the three prompts show, by number.
TRANSLATIONS = {
    "ru": {0: "ОК", 2: "Нет", 3: "Отмена", 6: "&Извлечь", 7: "&О программе", 8: "&Справка",
           11: "&Заменять файлы без вопросов.", 12: "Запустить '%s' после извлечения.",
           14: "Нажмите «Извлечь»,\\nчтобы извлечь все файлы архива.",
           16: "Подтверждение замены файла", 17: "В этой папке уже есть файл с именем '%1'.",
           18: "Заменить существующий файл", 19: "этим файлом?", 20: "%3!d! байт\\nизменён %1, %2",
           21: "%3!d! КБ\\nизменён %1, %2", 22: "Да для &всех", 23: "Требуется пароль",
           24: "Файл %s защищён паролем. Введите правильный пароль.", 26: "Пароль:",
           27: "Вставьте следующий носитель",
           28: "Вставьте носитель %u в дисковод %s или укажите новый путь.",
           29: "Вставьте последний носитель в дисковод %s или укажите новый путь.",
           49: "Папка назначения:", 52: "Самораспаковщик Zelto - %s"},
    "ja": {0: "OK", 2: "いいえ", 3: "キャンセル", 6: "展開(&E)", 7: "情報(&A)", 8: "ヘルプ(&H)",
           11: "確認せずに既存のファイルを置き換える(&R)", 12: "展開後に '%s' を開始する",
           14: "「展開」をクリックすると\\nこのアーカイブのすべてのファイルを展開します。",
           16: "ファイルの置き換えの確認", 17: "このフォルダーには既に '%1' という名前のファイルがあります。",
           18: "既存のファイルを", 19: "このファイルで置き換えますか?", 20: "%3!d! バイト\\n更新日時: %1 %2",
           21: "%3!d! KB\\n更新日時: %1 %2", 22: "すべてはい(&A)", 23: "パスワードが必要です",
           24: "ファイル %s はパスワードで保護されています。正しいパスワードを入力してください。",
           26: "パスワード:", 27: "次のメディアを挿入してください",
           28: "メディア %u をドライブ %s に挿入するか、新しいパスを入力してください。",
           29: "最後のメディアをドライブ %s に挿入するか、新しいパスを入力してください。",
           49: "展開先フォルダー:", 52: "Zelto 自己解凍 - %s"},
    # Longer than every item of the templates: each dialog must grow across
    # and down.
    "long": {0: "Use this password now", 2: "Keep the existing file", 3: "Cancel the whole extraction",
             6: "&Extract all files now", 7: "&About this archive", 8: "&Help and instructions",
             9: "Choose a folder...",
             11: "&Replace every existing file without asking me about each of them first.",
             12: "Start the program '%s' as soon as every file has been extracted.",
             14: "Please click 'Extract all files now' to extract all files of this archive into the "
                 "destination folder below, which is created when it does not exist yet.",
             16: "Confirm file replace", 17: "This folder already contains a file named '%1', which was "
                 "extracted or created before; the archive holds another file of the same name.",
             18: "Would you like to replace the existing file, which is described here",
             19: "with this one from the archive, which is described here?",
             20: "%3!d! bytes\\nmodified on %1, %2\\nas the file system says",
             21: "%3!d! KB\\nmodified on %1, %2\\nas the file system says",
             22: "Yes, replace &all files", 23: "Password required",
             24: "The file %s is protected by a password. Please enter the correct password below. "
                 "The same password is offered again for the archive's next entries.",
             26: "Password of the archive:", 27: "Insert next medium",
             28: "Please insert medium %u into drive %s or enter a new path where the archive's next "
                 "volume can be found.",
             29: "Please insert the last medium into drive %s or enter a new path where the archive's "
                 "last volume can be found.",
             49: "Destination folder on this computer:", 52: "Zelto Self Extractor - %s"},
}


def language_file(path, texts):
    """en.ini with the given texts put in place; gives the path."""
    with open(os.path.join(gui.LANG_DIR, "en.ini"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        key = line.split("=", 1)[0]
        if key.isdigit() and int(key) in texts and "=" in line:
            line = key + "=" + texts[int(key)]
        out.append(line)
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    return path


def language(folder, lang):
    """(language file, texts as the stub shows them) of lang: en and de
    from lang/, the others made in folder."""
    if lang in ("en", "de"):
        return os.path.join(gui.LANG_DIR, lang + ".ini"), gui.read_texts(lang)
    source = language_file(os.path.join(folder, lang + ".ini"), TRANSLATIONS[lang])
    texts = dict(gui.read_texts("en"))
    texts.update({n: gui.rewrite_escapes(t) for n, t in TRANSLATIONS[lang].items()})
    return source, texts
