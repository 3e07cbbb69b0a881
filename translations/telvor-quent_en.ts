<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CommandLine</name>
    <message>
        <source>печатает отчёт по файлу результатов</source>
        <translation>prints the report of a results file</translation>
    </message>
    <message>
        <source>кодировка отчёта --report
(если не указана — как в настройках)</source>
        <translation>the encoding of the --report output
(if not given, the one in the settings)</translation>
    </message>
    <message>
        <source>печатает сводку CSV по папке результатов FOLDER
(если она не указана — по папке из настроек)</source>
        <translation>prints a CSV summary of the results folder FOLDER
(if not given, of the folder in the settings)</translation>
    </message>
    <message>
        <source>записывает в настройки имя и пароль оператора
(пароль спрашивается дважды; из канала — одна строка)</source>
        <translation>stores the operator&apos;s name and password in the settings
(the password is asked twice; from a pipe, one line)</translation>
    </message>
    <message>
        <source>записывает в настройки папку результатов</source>
        <translation>stores the results folder in the settings</translation>
    </message>
    <message>
        <source>записывает в настройки кодировку сохраняемых отчётов</source>
        <translation>stores the encoding of the saved reports in the settings</translation>
    </message>
    <message>
        <source>записывает в настройки название лаборатории для отчётов PDF
(пустое — без него)</source>
        <translation>stores the lab&apos;s name for the PDF reports in the settings
(empty: none)</translation>
    </message>
    <message>
        <source>файл настроек вместо стандартного, для любой команды</source>
        <translation>a settings file instead of the standard one, for any command</translation>
    </message>
    <message>
        <source>печатает эту справку</source>
        <translation>prints this help</translation>
    </message>
    <message>
        <source>печатает версию программы</source>
        <translation>prints the program&apos;s version</translation>
    </message>
    <message>
        <source>«%1»</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>параметр %1 указан больше одного раза</source>
        <translation>option %1 is given more than once</translation>
    </message>
    <message>
        <source>команды нельзя совмещать: %1</source>
        <translation>these commands cannot be combined: %1</translation>
    </message>
    <message>
        <source>%1 относится только к %2</source>
        <translation>%1 goes only with %2</translation>
    </message>
    <message>
        <source>лишний аргумент %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>кодировка %1 неизвестна: нужна utf-8 или cp1251</source>
        <translation>unknown encoding %1: use utf-8 or cp1251</translation>
    </message>
    <message>
        <source>%1. Справка: telvor-quent --help</source>
        <translation>%1. Help: telvor-quent --help</translation>
    </message>
    <message>
        <source>Пароль оператора (пустой — без пароля): </source>
        <translation>Operator&apos;s password (empty for none): </translation>
    </message>
    <message>
        <source>Повторите пароль: </source>
        <translation>Repeat the password: </translation>
    </message>
    <message>
        <source>пароли не совпадают, настройки не изменены.</source>
        <translation>the passwords differ; the settings are unchanged.</translation>
    </message>
    <message>
        <source>стандартный вывод</source>
        <translation>standard output</translation>
    </message>
    <message>
        <source>пароль не получен, настройки не изменены.</source>
        <translation>no password was read; the settings are unchanged.</translation>
    </message>
    <message>
        <source>пароль не удалось преобразовать, настройки не изменены.</source>
        <translation>the password could not be hashed; the settings are unchanged.</translation>
    </message>
    <message>
        <source>Настройки записаны в %1.</source>
        <translation>Settings written to %1.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: методика диагностики кратковременной зрительной памяти на числа.
Без команды открывается окно обследования.</source>
        <translation>TELVOR-Quent: a method for diagnosing short-term visual memory for numbers.
Without a command the examination window opens.</translation>
    </message>
    <message>
        <source>Использование:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>Параметры:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>Аргументы:</source>
        <translation>Arguments:</translation>
    </message>
    <message>
        <source>Коды завершения:</source>
        <translation>Exit status:</translation>
    </message>
    <message>
        <source>выполнено</source>
        <translation>done</translation>
    </message>
    <message>
        <source>программа не смогла это сделать (чтение, запись, настройки)</source>
        <translation>the program could not do it (a read, a write, the settings)</translation>
    </message>
    <message>
        <source>неверные данные или вызов (параметры, файл не того вида)</source>
        <translation>bad input or usage (the options, a file of the wrong kind)</translation>
    </message>
    <message>
        <source>вид сводки --summary: excel — «;», десятичная запятая, метка BOM;
rfc4180 — «,» и точка (если не указан — по региональным настройкам)</source>
        <translation>the form of the --summary: excel: &quot;;&quot;, decimal commas, a BOM;
rfc4180: &quot;,&quot; and points (if not given, as the regional settings)</translation>
    </message>
    <message>
        <source>вид CSV %1 неизвестен: нужен excel или rfc4180</source>
        <translation>unknown CSV form %1: use excel or rfc4180</translation>
    </message>
    <message>
        <source>записывает обследования папки FOLDER набором данных BIDS в новую
папку OUT_DIR (если FOLDER не указана — папку из настроек)</source>
        <translation>writes the examinations of FOLDER as a BIDS dataset into the new
folder OUT_DIR (if FOLDER is not given, the folder of the settings)</translation>
    </message>
    <message>
        <source>с --bids: имена испытуемых в таблицах сессий (без него их нет)</source>
        <translation>with --bids: the subjects&apos; names in the sessions&apos; tables (left out without it)</translation>
    </message>
    <message>
        <source>записывает отчёт по файлу результатов с диаграммой в OUT.pdf</source>
        <translation>writes the report of a results file with a chart into OUT.pdf</translation>
    </message>
    <message>
        <source>папка результатов для --summary и --bids</source>
        <translation>the results folder for --summary and --bids</translation>
    </message>
    <message>
        <source>файл PDF, который пишет --pdf</source>
        <translation>the PDF file --pdf writes</translation>
    </message>
    <message>
        <source>после %1 нужен %2</source>
        <translation>%1 needs %2 after it</translation>
    </message>
    <message>
        <source>Обследований: %1, набор данных BIDS записан в %2.</source>
        <translation>Examinations: %1; the BIDS dataset is written to %2.</translation>
    </message>
    <message>
        <source>с --summary: та же сводка книгой Excel в OUT.xlsx вместо CSV
(тексты — текстом, числа — числами, регистрация — датой)</source>
        <translation>with --summary: the same summary as an Excel workbook OUT.xlsx instead
of CSV (texts as text, numbers as numbers, the registration as a date)</translation>
    </message>
    <message>
        <source>%1 и %2 нельзя совмещать</source>
        <translation>%1 and %2 cannot be combined</translation>
    </message>
    <message>
        <source>сводка xlsx в этой сборке программы недоступна</source>
        <translation>the xlsx summary is not available in this build of the program</translation>
    </message>
    <message>
        <source>Обследований: %1, сводка записана в %2.</source>
        <translation>Examinations: %1; the summary is written to %2.</translation>
    </message>
    <message>
        <source>в папке %1 нет файлов результатов, набор данных BIDS не записан.</source>
        <translation>the folder %1 holds no results file; no BIDS dataset was written.</translation>
    </message>
    <message>
        <source>открывает окно оператора: обследования папки результатов,
их отчёты, печать и новое обследование</source>
        <translation>opens the operator&apos;s window: the examinations of the results folder,
their reports, printing and a new examination</translation>
    </message>
</context>
<context>
    <name>OperatorExport</name>
    <message>
        <source>сводка CSV для Excel (;)</source>
        <translation>CSV summary for Excel (;)</translation>
    </message>
    <message>
        <source>сводка CSV для R, Python (RFC 4180)</source>
        <translation>CSV summary for R, Python (RFC 4180)</translation>
    </message>
    <message>
        <source>сводка xlsx</source>
        <translation>xlsx summary</translation>
    </message>
    <message>
        <source>набор данных BIDS</source>
        <translation>BIDS dataset</translation>
    </message>
    <message>
        <source>с &amp;именами испытуемых (participants.tsv)</source>
        <translation>with the subjects&apos; &amp;names (participants.tsv)</translation>
    </message>
    <message>
        <source>&amp;Записать…</source>
        <translation>&amp;Write…</translation>
    </message>
    <message>
        <source>&amp;Отменить</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>%v из %m</source>
        <translation>%v of %m</translation>
    </message>
    <message>
        <source>&amp;Что записать:</source>
        <translation>Wh&amp;at to write:</translation>
    </message>
    <message>
        <source>Папка для набора данных BIDS (новая или пустая)</source>
        <translation>Folder for the BIDS dataset (new or empty)</translation>
    </message>
    <message>
        <source>Файл сводки</source>
        <translation>Summary file</translation>
    </message>
    <message>
        <source>Книга Excel (*.xlsx)</source>
        <translation>Excel workbook (*.xlsx)</translation>
    </message>
    <message>
        <source>Текст CSV (*.csv)</source>
        <translation>CSV text (*.csv)</translation>
    </message>
    <message>
        <source>Нет обследований для записи.</source>
        <translation>No examinations to write.</translation>
    </message>
    <message>
        <source>Идёт запись в «%1»…</source>
        <translation>Writing to &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>Запись отменена, под именем «%1» ничего не записано.</source>
        <translation>Writing cancelled, nothing was written under the name &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Среди выбранных файлов нет файлов результатов, набор данных BIDS не записан.</source>
        <translation>None of the chosen files is a results file, the BIDS dataset was not written.</translation>
    </message>
    <message>
        <source>Обследований: %1, сводка записана в «%2».</source>
        <translation>Examinations: %1, the summary was written to &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Обследований: %1, набор данных BIDS записан в «%2».</source>
        <translation>Examinations: %1, the BIDS dataset was written to &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>OperatorMessages</name>
    <message>
        <source>«%1» не найден</source>
        <translation>&quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>«%1» — не файл</source>
        <translation>&quot;%1&quot; is not a file</translation>
    </message>
    <message>
        <source>Нет доступа к «%1»</source>
        <translation>Access to &quot;%1&quot; is denied</translation>
    </message>
    <message>
        <source>«%1» не читается</source>
        <translation>&quot;%1&quot; cannot be read</translation>
    </message>
    <message>
        <source>«%1» не записан</source>
        <translation>&quot;%1&quot; was not written</translation>
    </message>
    <message>
        <source>Нет места на диске для «%1»</source>
        <translation>No space left on the disk for &quot;%1&quot;</translation>
    </message>
    <message>
        <source>«%1» уже существует</source>
        <translation>&quot;%1&quot; already exists</translation>
    </message>
    <message>
        <source>«%1» повреждён или не того формата</source>
        <translation>&quot;%1&quot; is damaged or of another format</translation>
    </message>
    <message>
        <source>«%1» слишком велик</source>
        <translation>&quot;%1&quot; is too large</translation>
    </message>
    <message>
        <source>Неверный вызов: %1</source>
        <translation>Wrong usage: %1</translation>
    </message>
    <message>
        <source>В «%1» есть знак, которого нет в выбранной кодировке</source>
        <translation>&quot;%1&quot; holds a character the chosen encoding does not have</translation>
    </message>
    <message>
        <source>«%1» — не папка</source>
        <translation>&quot;%1&quot; is not a folder</translation>
    </message>
    <message>
        <source>«%1»: сбой</source>
        <translation>&quot;%1&quot;: failure</translation>
    </message>
    <message>
        <source>Экран мал: изображение уменьшено до %1 %, размеры стимулов отличаются от методики.</source>
        <translation>The screen is small: the picture is reduced to %1 %, stimulus sizes differ from the method&apos;s.</translation>
    </message>
    <message>
        <source>Для «%1» не хватает ресурсов системы</source>
        <translation>Not enough system resources for &quot;%1&quot;</translation>
    </message>
    <message>
        <source>«%1» на диске, доступном только для чтения</source>
        <translation>&quot;%1&quot; is on a read-only disk</translation>
    </message>
    <message>
        <source>Путь «%1» слишком длинный</source>
        <translation>The path &quot;%1&quot; is too long</translation>
    </message>
    <message>
        <source>Система отказала в работе с «%1»</source>
        <translation>The system refused to work with &quot;%1&quot;</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>access denied</translation>
    </message>
    <message>
        <source>на пути к ней стоит обычный файл</source>
        <translation>a regular file stands on the way to it</translation>
    </message>
    <message>
        <source>на её месте обычный файл</source>
        <translation>a regular file has its name</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>слишком длинный путь</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>путь не найден</source>
        <translation>the path is not found</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>ошибка чтения</source>
        <translation>read error</translation>
    </message>
    <message>
        <source>ошибка записи</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>имя уже занято</source>
        <translation>the name is taken</translation>
    </message>
    <message>
        <source>данные повреждены</source>
        <translation>the data are damaged</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>это не папка</source>
        <translation>not a folder</translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation>error</translation>
    </message>
    <message>
        <source>Папку настроек «%1» нельзя создать.</source>
        <translation>The settings folder &quot;%1&quot; cannot be created.</translation>
    </message>
    <message>
        <source>В папку настроек «%1» нельзя записать.</source>
        <translation>The settings folder &quot;%1&quot; cannot be written to.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не читается.</source>
        <translation>The settings file &quot;%1&quot; cannot be read.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не записан: %2.</source>
        <translation>The settings file &quot;%1&quot; was not written: %2.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не записан.</source>
        <translation>The settings file &quot;%1&quot; was not written.</translation>
    </message>
    <message>
        <source>Папку «%1» нельзя прочитать: %2</source>
        <translation>The folder &quot;%1&quot; cannot be read: %2</translation>
    </message>
    <message>
        <source>%1: файл не читается (%2), пропущен</source>
        <translation>%1: the file cannot be read (%2), skipped</translation>
    </message>
    <message>
        <source>%1: не файл результатов (%2), пропущен</source>
        <translation>%1: not a results file (%2), skipped</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: файл слишком велик для файла настроек.</source>
        <translation>The settings file &quot;%1&quot; is damaged: it is too large for a settings file.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в файле не текст UTF-8.</source>
        <translation>The settings file &quot;%1&quot; is damaged: it is not UTF-8 text.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в файле есть управляющие символы.</source>
        <translation>The settings file &quot;%1&quot; is damaged: it holds control characters.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: строка %2 — не раздел и не ключ.</source>
        <translation>The settings file &quot;%1&quot; is damaged: line %2 is neither a section nor a key.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: строка %2 — не раздел, не ключ и не комментарий.</source>
        <translation>The settings file &quot;%1&quot; is damaged: line %2 is neither a section, a key nor a comment.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 стоит в разделе [%3], а не в разделе [General].</source>
        <translation>The settings file &quot;%1&quot; is damaged: the key %2 stands in the section [%3], not in [General].</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 записан с путём, а не просто в разделе [General].</source>
        <translation>The settings file &quot;%1&quot; is damaged: the key %2 is written with a path, not plainly in [General].</translation>
    </message>
    <message>
        <source>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 этой версии неизвестен.</source>
        <translation>The settings file &quot;%1&quot; was written by a newer version of the program or by mistake: this version does not know the key %2.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 в разделе [%3] этой версии неизвестен.</source>
        <translation>The settings file &quot;%1&quot; was written by a newer version of the program or by mistake: this version does not know the key %2 in the section [%3].</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 задан дважды (строки %3 и %4).</source>
        <translation>The settings file &quot;%1&quot; is damaged: the key %2 is set twice (lines %3 and %4).</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в пути %2 стоит «\» — пишите путь через «/», например C:/Results.</source>
        <translation>The settings file &quot;%1&quot; is damaged: the path %2 holds &quot;\&quot;; write the path with &quot;/&quot;, for example C:/Results.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён.</source>
        <translation>The settings file &quot;%1&quot; is damaged.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его могут изменить другие пользователи (права доступа шире 0644).</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: other users may change it (its permissions are wider than 0644).</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его владелец — другой пользователь.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: another user owns it.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его папку могут изменить другие пользователи.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: other users may change its folder.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его папку может изменить другой пользователь, её владелец.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: another user, its folder&apos;s owner, may change its folder.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него могут изменить другие пользователи.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: other users may change the folder &quot;%2&quot; that holds a link to it.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него может изменить другой пользователь, её владелец.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: another user, its owner, may change the folder &quot;%2&quot; that holds a link to it.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему могут изменить другие пользователи.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: other users may change the folder &quot;%2&quot; on the way to it.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему может изменить другой пользователь, её владелец.</source>
        <translation>The settings file &quot;%1&quot; cannot be trusted: another user, its owner, may change the folder &quot;%2&quot; on the way to it.</translation>
    </message>
    <message>
        <source>%1 Вход оператора закрыт.</source>
        <translation>%1 The operator&apos;s entry is closed.</translation>
    </message>
    <message>
        <source>В файле настроек задан OperatorUser, но нет OperatorPasswordHash. Вход оператора закрыт.</source>
        <translation>The settings file sets OperatorUser but no OperatorPasswordHash. The operator&apos;s entry is closed.</translation>
    </message>
    <message>
        <source>В файле настроек задан OperatorPasswordHash, но нет OperatorUser. Вход оператора закрыт.</source>
        <translation>The settings file sets OperatorPasswordHash but no OperatorUser. The operator&apos;s entry is closed.</translation>
    </message>
    <message>
        <source>Пароль оператора в файле настроек (OperatorPasswordHash) испорчен. Вход оператора закрыт.</source>
        <translation>The operator&apos;s password in the settings file (OperatorPasswordHash) is damaged. The operator&apos;s entry is closed.</translation>
    </message>
    <message>
        <source>Кодировка отчётов «%1» в настройках неизвестна: отчёты сохраняются в UTF-8.</source>
        <translation>The report encoding &quot;%1&quot; in the settings is unknown: reports are saved in UTF-8.</translation>
    </message>
    <message>
        <source>Доступ к результатам «%1» в настройках неизвестен: файлы результатов доступны только их владельцу.</source>
        <translation>The results access &quot;%1&quot; in the settings is unknown: the results files are readable by their owner only.</translation>
    </message>
    <message>
        <source>журнал не читается: %1</source>
        <translation>the journal cannot be read: %1</translation>
    </message>
    <message>
        <source>результаты не сохранены: %1</source>
        <translation>the results were not saved: %1</translation>
    </message>
    <message>
        <source>журнал не удалось разобрать</source>
        <translation>the journal could not be parsed</translation>
    </message>
    <message>
        <source> (завершённых: %1)</source>
        <translation> (%1 of them finished)</translation>
    </message>
    <message>
        <source>Восстановлено обследований, прерванных сбоем программы: %1%2; их файлы — в папке «%3».</source>
        <translation>Examinations recovered after the program failed: %1%2; their files are in the folder &quot;%3&quot;.</translation>
    </message>
    <message>
        <source>Повреждённых журналов: %1; они оставлены в папке «%2» с окончанием «.journal.damaged».</source>
        <translation>Damaged journals: %1; they are left in the folder &quot;%2&quot; ending in &quot;.journal.damaged&quot;.</translation>
    </message>
    <message>
        <source>Не восстановлено журналов: %1 (%2).</source>
        <translation>Journals not recovered: %1 (%2).</translation>
    </message>
    <message>
        <source>Не сохранено отчётов для печати: %1 (%2).</source>
        <translation>Reports for print not saved: %1 (%2).</translation>
    </message>
    <message>
        <source>Папка результатов не задана.</source>
        <translation>No results folder is given.</translation>
    </message>
    <message>
        <source>Папку результатов «%1» нельзя создать: %2.</source>
        <translation>The results folder &quot;%1&quot; cannot be created: %2.</translation>
    </message>
    <message>
        <source>В папку результатов «%1» нельзя записать: %2.</source>
        <translation>The results folder &quot;%1&quot; cannot be written to: %2.</translation>
    </message>
    <message>
        <source>Регистрация невозможна, пока это не исправлено.</source>
        <translation>Registration is not possible until this is fixed.</translation>
    </message>
    <message>
        <source>Журнал обследования не создан в папке «%1»: %2.</source>
        <translation>The examination&apos;s journal was not created in the folder &quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» дописывался с перерывом (%2), теперь в нём все события.</source>
        <translation>The journal of the examination &quot;%1&quot; was written with a break (%2); it now holds every event.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» не дописан: %2; в нём %3 событий из %4.</source>
        <translation>The journal of the examination &quot;%1&quot; is not complete: %2; it holds %3 of %4 events.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» не дописывался (%2), но результаты сохранены полностью.</source>
        <translation>The journal of the examination &quot;%1&quot; was not written to (%2), but the results were saved in full.</translation>
    </message>
    <message>
        <source>Результаты обследования «%1» не сохранены в папку «%2»: %3.</source>
        <translation>The results of the examination &quot;%1&quot; were not saved in the folder &quot;%2&quot;: %3.</translation>
    </message>
    <message>
        <source>Результаты обследования «%1» не сохранены: данные не удалось записать.</source>
        <translation>The results of the examination &quot;%1&quot; were not saved: the data could not be written.</translation>
    </message>
    <message>
        <source>В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8.</source>
        <translation>The report holds characters that cp1251 does not have: it was saved in UTF-8.</translation>
    </message>
    <message>
        <source>Отчёт для печати «%1» не сохранён: %2.</source>
        <translation>The report for print &quot;%1&quot; was not saved: %2.</translation>
    </message>
    <message>
        <source>Журнал обследования оставлен в «%1»: результаты будут восстановлены из него при следующем запуске программы.</source>
        <translation>The examination&apos;s journal is left in &quot;%1&quot;: the results will be recovered from it when the program next starts.</translation>
    </message>
    <message>
        <source>При следующем запуске из журнала «%1» будут восстановлены только первые %2 событий из %3; остальное будет потеряно, если закрыть программу, пока место не освободится.</source>
        <translation>When the program next starts, only the first %2 of %3 events will be recovered from the journal &quot;%1&quot;; the rest will be lost if the program is closed before space is freed.</translation>
    </message>
    <message>
        <source>Обследование будет потеряно, если закрыть программу, пока место не освободится.</source>
        <translation>The examination will be lost if the program is closed before space is freed.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладки «%1» (%2) нет среди раскладок рабочего стола, остаётся текущая; добавьте её в настройках клавиатуры рабочего стола или переключите раскладку сами перед регистрацией.</source>
        <translation>TELVOR-Quent: keyboard layout &quot;%1&quot; (%2) is not among the desktop&apos;s layouts, the current one stays; add it in the desktop&apos;s keyboard settings or switch the layout yourself before the registration.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: на этом рабочем столе программа не переключает раскладку и не ставит указатель на инструкцию: переключите раскладку сами перед регистрацией испытуемого.</source>
        <translation>TELVOR-Quent: on this desktop the program switches no keyboard layout and does not place the pointer on the instruction: switch the layout yourself before registering the subject.</translation>
    </message>
</context>
<context>
    <name>OperatorPagesText</name>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>OperatorSettings</name>
    <message>
        <source>Файл настроек</source>
        <translation>Settings file</translation>
    </message>
    <message>
        <source>&amp;Записать настройки заново</source>
        <translation>&amp;Write the settings anew</translation>
    </message>
    <message>
        <source>Результаты и отчёты</source>
        <translation>Results and reports</translation>
    </message>
    <message>
        <source>&amp;Выбрать…</source>
        <translation>C&amp;hoose…</translation>
    </message>
    <message>
        <source>UTF-8</source>
        <translation>UTF-8</translation>
    </message>
    <message>
        <source>Windows-1251 (cp1251)</source>
        <translation>Windows-1251 (cp1251)</translation>
    </message>
    <message>
        <source>Со&amp;хранять PDF каждого отчёта рядом с ним</source>
        <translation>Save a &amp;PDF of each report beside it</translation>
    </message>
    <message>
        <source>&amp;Сохранить</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Папка результатов:</source>
        <translation>Results &amp;folder:</translation>
    </message>
    <message>
        <source>&amp;Кодировка отчётов:</source>
        <translation>Report &amp;encoding:</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Записать &amp;оператора</source>
        <translation>Write the &amp;operator</translation>
    </message>
    <message>
        <source>&amp;Убрать оператора</source>
        <translation>&amp;Remove the operator</translation>
    </message>
    <message>
        <source>&amp;Имя оператора:</source>
        <translation>Operator na&amp;me:</translation>
    </message>
    <message>
        <source>&amp;Текущий пароль:</source>
        <translation>&amp;Current password:</translation>
    </message>
    <message>
        <source>&amp;Новый пароль:</source>
        <translation>&amp;New password:</translation>
    </message>
    <message>
        <source>Повто&amp;рите пароль:</source>
        <translation>Repea&amp;t the password:</translation>
    </message>
    <message>
        <source>Оператор не задан: результаты не защищены паролем.</source>
        <translation>No operator is set: no password protects the results.</translation>
    </message>
    <message>
        <source>Оператор «%1», вход по паролю.</source>
        <translation>Operator &quot;%1&quot;, signs in with a password.</translation>
    </message>
    <message>
        <source>Оператор «%1», без пароля.</source>
        <translation>Operator &quot;%1&quot;, without a password.</translation>
    </message>
    <message>
        <source>Папка результатов</source>
        <translation>Results folder</translation>
    </message>
    <message>
        <source>Настройки записаны в «%1».</source>
        <translation>Settings written to &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Введите имя оператора.</source>
        <translation>Enter the operator&apos;s name.</translation>
    </message>
    <message>
        <source>Пароли не совпадают, настройки не изменены.</source>
        <translation>The passwords differ, the settings were not changed.</translation>
    </message>
    <message>
        <source>Текущий пароль неверен, настройки не изменены.</source>
        <translation>The current password is wrong, the settings were not changed.</translation>
    </message>
    <message>
        <source>Пароль не удалось преобразовать, настройки не изменены.</source>
        <translation>The password could not be transformed, the settings were not changed.</translation>
    </message>
    <message>
        <source>Оператор убран из настроек: результаты не защищены паролем.</source>
        <translation>The operator was removed from the settings: no password protects the results.</translation>
    </message>
    <message>
        <source>Оператор «%1» записан в настройки.</source>
        <translation>Operator &quot;%1&quot; was written to the settings.</translation>
    </message>
    <message>
        <source>Настройки записаны заново в «%1»: значения по умолчанию, оператор не задан.</source>
        <translation>The settings were written anew to &quot;%1&quot;: the defaults, no operator.</translation>
    </message>
    <message>
        <source>TELVOR-Quent — настройки</source>
        <translation>TELVOR-Quent — settings</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>&amp;Лаборатория (в заголовке отчёта для печати):</source>
        <translation>&amp;Lab (in the printed report&apos;s header):</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>Missing value after &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>Unexpected value after &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>Workstation</name>
    <message>
        <source>скрытие панели задач (HideTaskbar, ShowTaskbar)</source>
        <translation>hiding the taskbar (HideTaskbar, ShowTaskbar)</translation>
    </message>
    <message>
        <source>скрытие курсора (SetCursorShown)</source>
        <translation>hiding the cursor (SetCursorShown)</translation>
    </message>
    <message>
        <source>перемещение указателя (MoveMouseTo)</source>
        <translation>moving the pointer (MoveMouseTo)</translation>
    </message>
    <message>
        <source>установка указателя на инструкцию (PlaceCursorOnInstruction)</source>
        <translation>placing the pointer on the instruction (PlaceCursorOnInstruction)</translation>
    </message>
    <message>
        <source>переключение раскладки (SelectKeyboardLayout)</source>
        <translation>switching the keyboard layout (SelectKeyboardLayout)</translation>
    </message>
    <message>
        <source>звуковые сигналы (PlayResourceSound)</source>
        <translation>sounds (PlayResourceSound)</translation>
    </message>
    <message>
        <source>TELVOR-Quent: на платформе «%1» недоступны: %2; обследование проводится без них.</source>
        <translation>TELVOR-Quent: on the platform &quot;%1&quot; these are unavailable: %2; the examination runs without them.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладка %1 неизвестна; остаётся текущая раскладка.</source>
        <translation>TELVOR-Quent: keyboard layout %1 is unknown; the current layout stays.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладка «%1» (%2) не настроена, остаётся текущая; настройте её, например: setxkbmap -layout us,ru</source>
        <translation>TELVOR-Quent: keyboard layout &quot;%1&quot; (%2) is not configured, the current one stays; configure it, for example: setxkbmap -layout us,ru</translation>
    </message>
    <message>
        <source>TELVOR-Quent: кадры показываются по таймеру программы, а не по обновлениям экрана: %1</source>
        <translation>TELVOR-Quent: frames are timed by the program, not by the display&apos;s refreshes: %1</translation>
    </message>
    <message>
        <source>TELVOR-Quent: звуковые сигналы не слышны (%1); обследование проводится без них.</source>
        <translation>TELVOR-Quent: the sound signals cannot be heard (%1); the examination runs without them.</translation>
    </message>
</context>
<context>
    <name>telvor::ExaminationView</name>
    <message>
        <source>N+ за обследование (столбцы) и Tcp, сек (линия)</source>
        <translation>N+ of each examination (bars) and Tcp, s (line)</translation>
    </message>
    <message>
        <source>Обследование %1 — %2</source>
        <translation>Examination %1 — %2</translation>
    </message>
    <message>
        <source>Обследования с тем же кодом, по дате:</source>
        <translation>Examinations with the same code, by date:</translation>
    </message>
    <message>
        <source>N+ всего</source>
        <translation>N+ in all</translation>
    </message>
    <message>
        <source>Печать…</source>
        <translation>Print…</translation>
    </message>
    <message>
        <source>Сохранить PDF…</source>
        <translation>Save PDF…</translation>
    </message>
    <message>
        <source>Печать отчёта</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Сохранить PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>Документы PDF (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>telvor::ExaminationsModel</name>
    <message>
        <source>полное</source>
        <translation>complete</translation>
    </message>
    <message>
        <source>неполное</source>
        <translation>incomplete</translation>
    </message>
    <message>
        <source>восстановлено из журнала</source>
        <translation>recovered from a journal</translation>
    </message>
    <message>
        <source>N+ %1</source>
        <translation>N+ %1</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Фамилия И.О.</source>
        <translation>Surname and initials</translation>
    </message>
    <message>
        <source>Дата и время</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Обследование</source>
        <translation>Examination</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
</context>
<context>
    <name>telvor::OperatorLogin</name>
    <message>
        <source>TELVOR-Quent — вход оператора</source>
        <translation>TELVOR-Quent — operator sign-in</translation>
    </message>
    <message>
        <source>&amp;Имя оператора:</source>
        <translation>Operator&apos;s &amp;name:</translation>
    </message>
    <message>
        <source>&amp;Пароль:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Пароль проверяется…</source>
        <translation>Checking the password…</translation>
    </message>
    <message>
        <source>Имя или пароль оператора неверны.</source>
        <translation>The operator&apos;s name or password is wrong.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>telvor::OperatorWindow</name>
    <message>
        <source>Пароль оператора не задан: результаты не защищены паролем. Задать его можно командой telvor-quent --set-operator ИМЯ.</source>
        <translation>No operator password is set: no password protects the results. The command telvor-quent --set-operator NAME sets one.</translation>
    </message>
    <message>
        <source>TELVOR-Quent — результаты</source>
        <translation>TELVOR-Quent — results</translation>
    </message>
    <message>
        <source>Обследования</source>
        <translation>Examinations</translation>
    </message>
    <message>
        <source>Папка результатов: %1</source>
        <translation>Results folder: %1</translation>
    </message>
    <message>
        <source>&amp;Код:</source>
        <translation>&amp;Code:</translation>
    </message>
    <message>
        <source>&amp;Фамилия:</source>
        <translation>&amp;Surname:</translation>
    </message>
    <message>
        <source>&amp;с</source>
        <translation>&amp;from</translation>
    </message>
    <message>
        <source>п&amp;о</source>
        <translation>&amp;to</translation>
    </message>
    <message>
        <source>Дата:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>Файлы, которые не прочитаны:</source>
        <translation>Files that could not be read:</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Новое обследование</source>
        <translation>&amp;New examination</translation>
    </message>
    <message>
        <source>Окно обследования не открылось: %1</source>
        <translation>The examination window did not open: %1</translation>
    </message>
</context>
</TS>
