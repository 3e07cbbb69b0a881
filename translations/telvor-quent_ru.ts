<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="ru">
<context>
    <name>CommandLine</name>
    <message>
        <source>печатает отчёт по файлу результатов</source>
        <translation>печатает отчёт по файлу результатов</translation>
    </message>
    <message>
        <source>кодировка отчёта --report
(если не указана — как в настройках)</source>
        <translation>кодировка отчёта --report
(если не указана — как в настройках)</translation>
    </message>
    <message>
        <source>печатает сводку CSV по папке результатов FOLDER
(если она не указана — по папке из настроек)</source>
        <translation>печатает сводку CSV по папке результатов FOLDER
(если она не указана — по папке из настроек)</translation>
    </message>
    <message>
        <source>записывает в настройки имя и пароль оператора
(пароль спрашивается дважды; из канала — одна строка)</source>
        <translation>записывает в настройки имя и пароль оператора
(пароль спрашивается дважды; из канала — одна строка)</translation>
    </message>
    <message>
        <source>записывает в настройки папку результатов</source>
        <translation>записывает в настройки папку результатов</translation>
    </message>
    <message>
        <source>записывает в настройки кодировку сохраняемых отчётов</source>
        <translation>записывает в настройки кодировку сохраняемых отчётов</translation>
    </message>
    <message>
        <source>записывает в настройки название лаборатории для отчётов PDF
(пустое — без него)</source>
        <translation>записывает в настройки название лаборатории для отчётов PDF
(пустое — без него)</translation>
    </message>
    <message>
        <source>файл настроек вместо стандартного, для любой команды</source>
        <translation>файл настроек вместо стандартного, для любой команды</translation>
    </message>
    <message>
        <source>печатает эту справку</source>
        <translation>печатает эту справку</translation>
    </message>
    <message>
        <source>печатает версию программы</source>
        <translation>печатает версию программы</translation>
    </message>
    <message>
        <source>«%1»</source>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>неизвестный параметр %1</translation>
    </message>
    <message>
        <source>параметр %1 указан больше одного раза</source>
        <translation>параметр %1 указан больше одного раза</translation>
    </message>
    <message>
        <source>команды нельзя совмещать: %1</source>
        <translation>команды нельзя совмещать: %1</translation>
    </message>
    <message>
        <source>%1 относится только к %2</source>
        <translation>%1 относится только к %2</translation>
    </message>
    <message>
        <source>лишний аргумент %1</source>
        <translation>лишний аргумент %1</translation>
    </message>
    <message>
        <source>кодировка %1 неизвестна: нужна utf-8 или cp1251</source>
        <translation>кодировка %1 неизвестна: нужна utf-8 или cp1251</translation>
    </message>
    <message>
        <source>%1. Справка: telvor-quent --help</source>
        <translation>%1. Справка: telvor-quent --help</translation>
    </message>
    <message>
        <source>Пароль оператора (пустой — без пароля): </source>
        <translation>Пароль оператора (пустой — без пароля): </translation>
    </message>
    <message>
        <source>Повторите пароль: </source>
        <translation>Повторите пароль: </translation>
    </message>
    <message>
        <source>пароли не совпадают, настройки не изменены.</source>
        <translation>пароли не совпадают, настройки не изменены.</translation>
    </message>
    <message>
        <source>стандартный вывод</source>
        <translation>стандартный вывод</translation>
    </message>
    <message>
        <source>пароль не получен, настройки не изменены.</source>
        <translation>пароль не получен, настройки не изменены.</translation>
    </message>
    <message>
        <source>пароль не удалось преобразовать, настройки не изменены.</source>
        <translation>пароль не удалось преобразовать, настройки не изменены.</translation>
    </message>
    <message>
        <source>Настройки записаны в %1.</source>
        <translation>Настройки записаны в %1.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: методика диагностики кратковременной зрительной памяти на числа.
Без команды открывается окно обследования.</source>
        <translation>TELVOR-Quent: методика диагностики кратковременной зрительной памяти на числа.
Без команды открывается окно обследования.</translation>
    </message>
    <message>
        <source>Использование:</source>
        <translation>Использование:</translation>
    </message>
    <message>
        <source>Параметры:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>Аргументы:</source>
        <translation>Аргументы:</translation>
    </message>
    <message>
        <source>Коды завершения:</source>
        <translation>Коды завершения:</translation>
    </message>
    <message>
        <source>выполнено</source>
        <translation>выполнено</translation>
    </message>
    <message>
        <source>программа не смогла это сделать (чтение, запись, настройки)</source>
        <translation>программа не смогла это сделать (чтение, запись, настройки)</translation>
    </message>
    <message>
        <source>неверные данные или вызов (параметры, файл не того вида)</source>
        <translation>неверные данные или вызов (параметры, файл не того вида)</translation>
    </message>
    <message>
        <source>вид сводки --summary: excel — «;», десятичная запятая, метка BOM;
rfc4180 — «,» и точка (если не указан — по региональным настройкам)</source>
        <translation>вид сводки --summary: excel — «;», десятичная запятая, метка BOM;
rfc4180 — «,» и точка (если не указан — по региональным настройкам)</translation>
    </message>
    <message>
        <source>вид CSV %1 неизвестен: нужен excel или rfc4180</source>
        <translation>вид CSV %1 неизвестен: нужен excel или rfc4180</translation>
    </message>
    <message>
        <source>записывает обследования папки FOLDER набором данных BIDS в новую
папку OUT_DIR (если FOLDER не указана — папку из настроек)</source>
        <translation>записывает обследования папки FOLDER набором данных BIDS в новую
папку OUT_DIR (если FOLDER не указана — папку из настроек)</translation>
    </message>
    <message>
        <source>с --bids: имена испытуемых в таблицах сессий (без него их нет)</source>
        <translation>с --bids: имена испытуемых в таблицах сессий (без него их нет)</translation>
    </message>
    <message>
        <source>записывает отчёт по файлу результатов с диаграммой в OUT.pdf</source>
        <translation>записывает отчёт по файлу результатов с диаграммой в OUT.pdf</translation>
    </message>
    <message>
        <source>папка результатов для --summary и --bids</source>
        <translation>папка результатов для --summary и --bids</translation>
    </message>
    <message>
        <source>файл PDF, который пишет --pdf</source>
        <translation>файл PDF, который пишет --pdf</translation>
    </message>
    <message>
        <source>после %1 нужен %2</source>
        <translation>после %1 нужен %2</translation>
    </message>
    <message>
        <source>Обследований: %1, набор данных BIDS записан в %2.</source>
        <translation>Обследований: %1, набор данных BIDS записан в %2.</translation>
    </message>
    <message>
        <source>с --summary: та же сводка книгой Excel в OUT.xlsx вместо CSV
(тексты — текстом, числа — числами, регистрация — датой)</source>
        <translation>с --summary: та же сводка книгой Excel в OUT.xlsx вместо CSV
(тексты — текстом, числа — числами, регистрация — датой)</translation>
    </message>
    <message>
        <source>%1 и %2 нельзя совмещать</source>
        <translation>%1 и %2 нельзя совмещать</translation>
    </message>
    <message>
        <source>сводка xlsx в этой сборке программы недоступна</source>
        <translation>сводка xlsx в этой сборке программы недоступна</translation>
    </message>
    <message>
        <source>Обследований: %1, сводка записана в %2.</source>
        <translation>Обследований: %1, сводка записана в %2.</translation>
    </message>
    <message>
        <source>в папке %1 нет файлов результатов, набор данных BIDS не записан.</source>
        <translation>в папке %1 нет файлов результатов, набор данных BIDS не записан.</translation>
    </message>
    <message>
        <source>открывает окно оператора: обследования папки результатов,
их отчёты, печать и новое обследование</source>
        <translation>открывает окно оператора: обследования папки результатов,
их отчёты, печать и новое обследование</translation>
    </message>
</context>
<context>
    <name>OperatorExport</name>
    <message>
        <source>сводка CSV для Excel (;)</source>
        <translation>сводка CSV для Excel (;)</translation>
    </message>
    <message>
        <source>сводка CSV для R, Python (RFC 4180)</source>
        <translation>сводка CSV для R, Python (RFC 4180)</translation>
    </message>
    <message>
        <source>сводка xlsx</source>
        <translation>сводка xlsx</translation>
    </message>
    <message>
        <source>набор данных BIDS</source>
        <translation>набор данных BIDS</translation>
    </message>
    <message>
        <source>с &amp;именами испытуемых (participants.tsv)</source>
        <translation>с &amp;именами испытуемых (participants.tsv)</translation>
    </message>
    <message>
        <source>&amp;Записать…</source>
        <translation>&amp;Записать…</translation>
    </message>
    <message>
        <source>&amp;Отменить</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <source>%v из %m</source>
        <translation>%v из %m</translation>
    </message>
    <message>
        <source>&amp;Что записать:</source>
        <translation>&amp;Что записать:</translation>
    </message>
    <message>
        <source>Папка для набора данных BIDS (новая или пустая)</source>
        <translation>Папка для набора данных BIDS (новая или пустая)</translation>
    </message>
    <message>
        <source>Файл сводки</source>
        <translation>Файл сводки</translation>
    </message>
    <message>
        <source>Книга Excel (*.xlsx)</source>
        <translation>Книга Excel (*.xlsx)</translation>
    </message>
    <message>
        <source>Текст CSV (*.csv)</source>
        <translation>Текст CSV (*.csv)</translation>
    </message>
    <message>
        <source>Нет обследований для записи.</source>
        <translation>Нет обследований для записи.</translation>
    </message>
    <message>
        <source>Идёт запись в «%1»…</source>
        <translation>Идёт запись в «%1»…</translation>
    </message>
    <message>
        <source>Запись отменена, под именем «%1» ничего не записано.</source>
        <translation>Запись отменена, под именем «%1» ничего не записано.</translation>
    </message>
    <message>
        <source>Среди выбранных файлов нет файлов результатов, набор данных BIDS не записан.</source>
        <translation>Среди выбранных файлов нет файлов результатов, набор данных BIDS не записан.</translation>
    </message>
    <message>
        <source>Обследований: %1, сводка записана в «%2».</source>
        <translation>Обследований: %1, сводка записана в «%2».</translation>
    </message>
    <message>
        <source>Обследований: %1, набор данных BIDS записан в «%2».</source>
        <translation>Обследований: %1, набор данных BIDS записан в «%2».</translation>
    </message>
</context>
<context>
    <name>OperatorMessages</name>
    <message>
        <source>«%1» не найден</source>
        <translation>«%1» не найден</translation>
    </message>
    <message>
        <source>«%1» — не файл</source>
        <translation>«%1» — не файл</translation>
    </message>
    <message>
        <source>Нет доступа к «%1»</source>
        <translation>Нет доступа к «%1»</translation>
    </message>
    <message>
        <source>«%1» не читается</source>
        <translation>«%1» не читается</translation>
    </message>
    <message>
        <source>«%1» не записан</source>
        <translation>«%1» не записан</translation>
    </message>
    <message>
        <source>Нет места на диске для «%1»</source>
        <translation>Нет места на диске для «%1»</translation>
    </message>
    <message>
        <source>«%1» уже существует</source>
        <translation>«%1» уже существует</translation>
    </message>
    <message>
        <source>«%1» повреждён или не того формата</source>
        <translation>«%1» повреждён или не того формата</translation>
    </message>
    <message>
        <source>«%1» слишком велик</source>
        <translation>«%1» слишком велик</translation>
    </message>
    <message>
        <source>Неверный вызов: %1</source>
        <translation>Неверный вызов: %1</translation>
    </message>
    <message>
        <source>В «%1» есть знак, которого нет в выбранной кодировке</source>
        <translation>В «%1» есть знак, которого нет в выбранной кодировке</translation>
    </message>
    <message>
        <source>«%1» — не папка</source>
        <translation>«%1» — не папка</translation>
    </message>
    <message>
        <source>«%1»: сбой</source>
        <translation>«%1»: сбой</translation>
    </message>
    <message>
        <source>Экран мал: изображение уменьшено до %1 %, размеры стимулов отличаются от методики.</source>
        <translation>Экран мал: изображение уменьшено до %1 %, размеры стимулов отличаются от методики.</translation>
    </message>
    <message>
        <source>Для «%1» не хватает ресурсов системы</source>
        <translation>Для «%1» не хватает ресурсов системы</translation>
    </message>
    <message>
        <source>«%1» на диске, доступном только для чтения</source>
        <translation>«%1» на диске, доступном только для чтения</translation>
    </message>
    <message>
        <source>Путь «%1» слишком длинный</source>
        <translation>Путь «%1» слишком длинный</translation>
    </message>
    <message>
        <source>Система отказала в работе с «%1»</source>
        <translation>Система отказала в работе с «%1»</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>нет прав доступа</translation>
    </message>
    <message>
        <source>на пути к ней стоит обычный файл</source>
        <translation>на пути к ней стоит обычный файл</translation>
    </message>
    <message>
        <source>на её месте обычный файл</source>
        <translation>на её месте обычный файл</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>диск доступен только для чтения</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>на диске нет места</translation>
    </message>
    <message>
        <source>слишком длинный путь</source>
        <translation>слишком длинный путь</translation>
    </message>
    <message>
        <source>путь не найден</source>
        <translation>путь не найден</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>системная ошибка %1</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>ошибка чтения</source>
        <translation>ошибка чтения</translation>
    </message>
    <message>
        <source>ошибка записи</source>
        <translation>ошибка записи</translation>
    </message>
    <message>
        <source>имя уже занято</source>
        <translation>имя уже занято</translation>
    </message>
    <message>
        <source>данные повреждены</source>
        <translation>данные повреждены</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>файл слишком велик</translation>
    </message>
    <message>
        <source>это не папка</source>
        <translation>это не папка</translation>
    </message>
    <message>
        <source>ошибка</source>
        <translation>ошибка</translation>
    </message>
    <message>
        <source>Папку настроек «%1» нельзя создать.</source>
        <translation>Папку настроек «%1» нельзя создать.</translation>
    </message>
    <message>
        <source>В папку настроек «%1» нельзя записать.</source>
        <translation>В папку настроек «%1» нельзя записать.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не читается.</source>
        <translation>Файл настроек «%1» не читается.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не записан: %2.</source>
        <translation>Файл настроек «%1» не записан: %2.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» не записан.</source>
        <translation>Файл настроек «%1» не записан.</translation>
    </message>
    <message>
        <source>Папку «%1» нельзя прочитать: %2</source>
        <translation>Папку «%1» нельзя прочитать: %2</translation>
    </message>
    <message>
        <source>%1: файл не читается (%2), пропущен</source>
        <translation>%1: файл не читается (%2), пропущен</translation>
    </message>
    <message>
        <source>%1: не файл результатов (%2), пропущен</source>
        <translation>%1: не файл результатов (%2), пропущен</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: файл слишком велик для файла настроек.</source>
        <translation>Файл настроек «%1» повреждён: файл слишком велик для файла настроек.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в файле не текст UTF-8.</source>
        <translation>Файл настроек «%1» повреждён: в файле не текст UTF-8.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в файле есть управляющие символы.</source>
        <translation>Файл настроек «%1» повреждён: в файле есть управляющие символы.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: строка %2 — не раздел и не ключ.</source>
        <translation>Файл настроек «%1» повреждён: строка %2 — не раздел и не ключ.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: строка %2 — не раздел, не ключ и не комментарий.</source>
        <translation>Файл настроек «%1» повреждён: строка %2 — не раздел, не ключ и не комментарий.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 стоит в разделе [%3], а не в разделе [General].</source>
        <translation>Файл настроек «%1» повреждён: ключ %2 стоит в разделе [%3], а не в разделе [General].</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 записан с путём, а не просто в разделе [General].</source>
        <translation>Файл настроек «%1» повреждён: ключ %2 записан с путём, а не просто в разделе [General].</translation>
    </message>
    <message>
        <source>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 этой версии неизвестен.</source>
        <translation>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 этой версии неизвестен.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 в разделе [%3] этой версии неизвестен.</source>
        <translation>Файл настроек «%1» записан более новой версией программы или с ошибкой: ключ %2 в разделе [%3] этой версии неизвестен.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: ключ %2 задан дважды (строки %3 и %4).</source>
        <translation>Файл настроек «%1» повреждён: ключ %2 задан дважды (строки %3 и %4).</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён: в пути %2 стоит «\» — пишите путь через «/», например C:/Results.</source>
        <translation>Файл настроек «%1» повреждён: в пути %2 стоит «\» — пишите путь через «/», например C:/Results.</translation>
    </message>
    <message>
        <source>Файл настроек «%1» повреждён.</source>
        <translation>Файл настроек «%1» повреждён.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его могут изменить другие пользователи (права доступа шире 0644).</source>
        <translation>Файлу настроек «%1» нельзя верить: его могут изменить другие пользователи (права доступа шире 0644).</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его владелец — другой пользователь.</source>
        <translation>Файлу настроек «%1» нельзя верить: его владелец — другой пользователь.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его папку могут изменить другие пользователи.</source>
        <translation>Файлу настроек «%1» нельзя верить: его папку могут изменить другие пользователи.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: его папку может изменить другой пользователь, её владелец.</source>
        <translation>Файлу настроек «%1» нельзя верить: его папку может изменить другой пользователь, её владелец.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него могут изменить другие пользователи.</source>
        <translation>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него могут изменить другие пользователи.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него может изменить другой пользователь, её владелец.</source>
        <translation>Файлу настроек «%1» нельзя верить: папку «%2» со ссылкой на него может изменить другой пользователь, её владелец.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему могут изменить другие пользователи.</source>
        <translation>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему могут изменить другие пользователи.</translation>
    </message>
    <message>
        <source>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему может изменить другой пользователь, её владелец.</source>
        <translation>Файлу настроек «%1» нельзя верить: папку «%2» на пути к нему может изменить другой пользователь, её владелец.</translation>
    </message>
    <message>
        <source>%1 Вход оператора закрыт.</source>
        <translation>%1 Вход оператора закрыт.</translation>
    </message>
    <message>
        <source>В файле настроек задан OperatorUser, но нет OperatorPasswordHash. Вход оператора закрыт.</source>
        <translation>В файле настроек задан OperatorUser, но нет OperatorPasswordHash. Вход оператора закрыт.</translation>
    </message>
    <message>
        <source>В файле настроек задан OperatorPasswordHash, но нет OperatorUser. Вход оператора закрыт.</source>
        <translation>В файле настроек задан OperatorPasswordHash, но нет OperatorUser. Вход оператора закрыт.</translation>
    </message>
    <message>
        <source>Пароль оператора в файле настроек (OperatorPasswordHash) испорчен. Вход оператора закрыт.</source>
        <translation>Пароль оператора в файле настроек (OperatorPasswordHash) испорчен. Вход оператора закрыт.</translation>
    </message>
    <message>
        <source>Кодировка отчётов «%1» в настройках неизвестна: отчёты сохраняются в UTF-8.</source>
        <translation>Кодировка отчётов «%1» в настройках неизвестна: отчёты сохраняются в UTF-8.</translation>
    </message>
    <message>
        <source>Доступ к результатам «%1» в настройках неизвестен: файлы результатов доступны только их владельцу.</source>
        <translation>Доступ к результатам «%1» в настройках неизвестен: файлы результатов доступны только их владельцу.</translation>
    </message>
    <message>
        <source>журнал не читается: %1</source>
        <translation>журнал не читается: %1</translation>
    </message>
    <message>
        <source>результаты не сохранены: %1</source>
        <translation>результаты не сохранены: %1</translation>
    </message>
    <message>
        <source>журнал не удалось разобрать</source>
        <translation>журнал не удалось разобрать</translation>
    </message>
    <message>
        <source> (завершённых: %1)</source>
        <translation> (завершённых: %1)</translation>
    </message>
    <message>
        <source>Восстановлено обследований, прерванных сбоем программы: %1%2; их файлы — в папке «%3».</source>
        <translation>Восстановлено обследований, прерванных сбоем программы: %1%2; их файлы — в папке «%3».</translation>
    </message>
    <message>
        <source>Повреждённых журналов: %1; они оставлены в папке «%2» с окончанием «.journal.damaged».</source>
        <translation>Повреждённых журналов: %1; они оставлены в папке «%2» с окончанием «.journal.damaged».</translation>
    </message>
    <message>
        <source>Не восстановлено журналов: %1 (%2).</source>
        <translation>Не восстановлено журналов: %1 (%2).</translation>
    </message>
    <message>
        <source>Не сохранено отчётов для печати: %1 (%2).</source>
        <translation>Не сохранено отчётов для печати: %1 (%2).</translation>
    </message>
    <message>
        <source>Папка результатов не задана.</source>
        <translation>Папка результатов не задана.</translation>
    </message>
    <message>
        <source>Папку результатов «%1» нельзя создать: %2.</source>
        <translation>Папку результатов «%1» нельзя создать: %2.</translation>
    </message>
    <message>
        <source>В папку результатов «%1» нельзя записать: %2.</source>
        <translation>В папку результатов «%1» нельзя записать: %2.</translation>
    </message>
    <message>
        <source>Регистрация невозможна, пока это не исправлено.</source>
        <translation>Регистрация невозможна, пока это не исправлено.</translation>
    </message>
    <message>
        <source>Журнал обследования не создан в папке «%1»: %2.</source>
        <translation>Журнал обследования не создан в папке «%1»: %2.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» дописывался с перерывом (%2), теперь в нём все события.</source>
        <translation>Журнал обследования «%1» дописывался с перерывом (%2), теперь в нём все события.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» не дописан: %2; в нём %3 событий из %4.</source>
        <translation>Журнал обследования «%1» не дописан: %2; в нём %3 событий из %4.</translation>
    </message>
    <message>
        <source>Журнал обследования «%1» не дописывался (%2), но результаты сохранены полностью.</source>
        <translation>Журнал обследования «%1» не дописывался (%2), но результаты сохранены полностью.</translation>
    </message>
    <message>
        <source>Результаты обследования «%1» не сохранены в папку «%2»: %3.</source>
        <translation>Результаты обследования «%1» не сохранены в папку «%2»: %3.</translation>
    </message>
    <message>
        <source>Результаты обследования «%1» не сохранены: данные не удалось записать.</source>
        <translation>Результаты обследования «%1» не сохранены: данные не удалось записать.</translation>
    </message>
    <message>
        <source>В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8.</source>
        <translation>В отчёте есть знаки, которых нет в кодировке cp1251: он сохранён в UTF-8.</translation>
    </message>
    <message>
        <source>Отчёт для печати «%1» не сохранён: %2.</source>
        <translation>Отчёт для печати «%1» не сохранён: %2.</translation>
    </message>
    <message>
        <source>Журнал обследования оставлен в «%1»: результаты будут восстановлены из него при следующем запуске программы.</source>
        <translation>Журнал обследования оставлен в «%1»: результаты будут восстановлены из него при следующем запуске программы.</translation>
    </message>
    <message>
        <source>При следующем запуске из журнала «%1» будут восстановлены только первые %2 событий из %3; остальное будет потеряно, если закрыть программу, пока место не освободится.</source>
        <translation>При следующем запуске из журнала «%1» будут восстановлены только первые %2 событий из %3; остальное будет потеряно, если закрыть программу, пока место не освободится.</translation>
    </message>
    <message>
        <source>Обследование будет потеряно, если закрыть программу, пока место не освободится.</source>
        <translation>Обследование будет потеряно, если закрыть программу, пока место не освободится.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладки «%1» (%2) нет среди раскладок рабочего стола, остаётся текущая; добавьте её в настройках клавиатуры рабочего стола или переключите раскладку сами перед регистрацией.</source>
        <translation>TELVOR-Quent: раскладки «%1» (%2) нет среди раскладок рабочего стола, остаётся текущая; добавьте её в настройках клавиатуры рабочего стола или переключите раскладку сами перед регистрацией.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: на этом рабочем столе программа не переключает раскладку и не ставит указатель на инструкцию: переключите раскладку сами перед регистрацией испытуемого.</source>
        <translation>TELVOR-Quent: на этом рабочем столе программа не переключает раскладку и не ставит указатель на инструкцию: переключите раскладку сами перед регистрацией испытуемого.</translation>
    </message>
</context>
<context>
    <name>OperatorPagesText</name>
    <message>
        <source>Экспорт</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Настройки</translation>
    </message>
</context>
<context>
    <name>OperatorSettings</name>
    <message>
        <source>Файл настроек</source>
        <translation>Файл настроек</translation>
    </message>
    <message>
        <source>&amp;Записать настройки заново</source>
        <translation>&amp;Записать настройки заново</translation>
    </message>
    <message>
        <source>Результаты и отчёты</source>
        <translation>Результаты и отчёты</translation>
    </message>
    <message>
        <source>&amp;Выбрать…</source>
        <translation>&amp;Выбрать…</translation>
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
        <translation>Со&amp;хранять PDF каждого отчёта рядом с ним</translation>
    </message>
    <message>
        <source>&amp;Сохранить</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>&amp;Папка результатов:</source>
        <translation>&amp;Папка результатов:</translation>
    </message>
    <message>
        <source>&amp;Кодировка отчётов:</source>
        <translation>&amp;Кодировка отчётов:</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Записать &amp;оператора</source>
        <translation>Записать &amp;оператора</translation>
    </message>
    <message>
        <source>&amp;Убрать оператора</source>
        <translation>&amp;Убрать оператора</translation>
    </message>
    <message>
        <source>&amp;Имя оператора:</source>
        <translation>&amp;Имя оператора:</translation>
    </message>
    <message>
        <source>&amp;Текущий пароль:</source>
        <translation>&amp;Текущий пароль:</translation>
    </message>
    <message>
        <source>&amp;Новый пароль:</source>
        <translation>&amp;Новый пароль:</translation>
    </message>
    <message>
        <source>Повто&amp;рите пароль:</source>
        <translation>Повто&amp;рите пароль:</translation>
    </message>
    <message>
        <source>Оператор не задан: результаты не защищены паролем.</source>
        <translation>Оператор не задан: результаты не защищены паролем.</translation>
    </message>
    <message>
        <source>Оператор «%1», вход по паролю.</source>
        <translation>Оператор «%1», вход по паролю.</translation>
    </message>
    <message>
        <source>Оператор «%1», без пароля.</source>
        <translation>Оператор «%1», без пароля.</translation>
    </message>
    <message>
        <source>Папка результатов</source>
        <translation>Папка результатов</translation>
    </message>
    <message>
        <source>Настройки записаны в «%1».</source>
        <translation>Настройки записаны в «%1».</translation>
    </message>
    <message>
        <source>Введите имя оператора.</source>
        <translation>Введите имя оператора.</translation>
    </message>
    <message>
        <source>Пароли не совпадают, настройки не изменены.</source>
        <translation>Пароли не совпадают, настройки не изменены.</translation>
    </message>
    <message>
        <source>Текущий пароль неверен, настройки не изменены.</source>
        <translation>Текущий пароль неверен, настройки не изменены.</translation>
    </message>
    <message>
        <source>Пароль не удалось преобразовать, настройки не изменены.</source>
        <translation>Пароль не удалось преобразовать, настройки не изменены.</translation>
    </message>
    <message>
        <source>Оператор убран из настроек: результаты не защищены паролем.</source>
        <translation>Оператор убран из настроек: результаты не защищены паролем.</translation>
    </message>
    <message>
        <source>Оператор «%1» записан в настройки.</source>
        <translation>Оператор «%1» записан в настройки.</translation>
    </message>
    <message>
        <source>Настройки записаны заново в «%1»: значения по умолчанию, оператор не задан.</source>
        <translation>Настройки записаны заново в «%1»: значения по умолчанию, оператор не задан.</translation>
    </message>
    <message>
        <source>TELVOR-Quent — настройки</source>
        <translation>TELVOR-Quent — настройки</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>&amp;Лаборатория (в заголовке отчёта для печати):</source>
        <translation>&amp;Лаборатория (в заголовке отчёта для печати):</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>после «%1» нужно значение.</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>у «%1» не бывает значения.</translation>
    </message>
</context>
<context>
    <name>Workstation</name>
    <message>
        <source>скрытие панели задач (HideTaskbar, ShowTaskbar)</source>
        <translation>скрытие панели задач (HideTaskbar, ShowTaskbar)</translation>
    </message>
    <message>
        <source>скрытие курсора (SetCursorShown)</source>
        <translation>скрытие курсора (SetCursorShown)</translation>
    </message>
    <message>
        <source>перемещение указателя (MoveMouseTo)</source>
        <translation>перемещение указателя (MoveMouseTo)</translation>
    </message>
    <message>
        <source>установка указателя на инструкцию (PlaceCursorOnInstruction)</source>
        <translation>установка указателя на инструкцию (PlaceCursorOnInstruction)</translation>
    </message>
    <message>
        <source>переключение раскладки (SelectKeyboardLayout)</source>
        <translation>переключение раскладки (SelectKeyboardLayout)</translation>
    </message>
    <message>
        <source>звуковые сигналы (PlayResourceSound)</source>
        <translation>звуковые сигналы (PlayResourceSound)</translation>
    </message>
    <message>
        <source>TELVOR-Quent: на платформе «%1» недоступны: %2; обследование проводится без них.</source>
        <translation>TELVOR-Quent: на платформе «%1» недоступны: %2; обследование проводится без них.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладка %1 неизвестна; остаётся текущая раскладка.</source>
        <translation>TELVOR-Quent: раскладка %1 неизвестна; остаётся текущая раскладка.</translation>
    </message>
    <message>
        <source>TELVOR-Quent: раскладка «%1» (%2) не настроена, остаётся текущая; настройте её, например: setxkbmap -layout us,ru</source>
        <translation>TELVOR-Quent: раскладка «%1» (%2) не настроена, остаётся текущая; настройте её, например: setxkbmap -layout us,ru</translation>
    </message>
    <message>
        <source>TELVOR-Quent: кадры показываются по таймеру программы, а не по обновлениям экрана: %1</source>
        <translation>TELVOR-Quent: кадры показываются по таймеру программы, а не по обновлениям экрана: %1</translation>
    </message>
    <message>
        <source>TELVOR-Quent: звуковые сигналы не слышны (%1); обследование проводится без них.</source>
        <translation>TELVOR-Quent: звуковые сигналы не слышны (%1); обследование проводится без них.</translation>
    </message>
</context>
<context>
    <name>telvor::ExaminationView</name>
    <message>
        <source>N+ за обследование (столбцы) и Tcp, сек (линия)</source>
        <translation>N+ за обследование (столбцы) и Tcp, сек (линия)</translation>
    </message>
    <message>
        <source>Обследование %1 — %2</source>
        <translation>Обследование %1 — %2</translation>
    </message>
    <message>
        <source>Обследования с тем же кодом, по дате:</source>
        <translation>Обследования с тем же кодом, по дате:</translation>
    </message>
    <message>
        <source>N+ всего</source>
        <translation>N+ всего</translation>
    </message>
    <message>
        <source>Печать…</source>
        <translation>Печать…</translation>
    </message>
    <message>
        <source>Сохранить PDF…</source>
        <translation>Сохранить PDF…</translation>
    </message>
    <message>
        <source>Печать отчёта</source>
        <translation>Печать отчёта</translation>
    </message>
    <message>
        <source>Сохранить PDF</source>
        <translation>Сохранить PDF</translation>
    </message>
    <message>
        <source>Документы PDF (*.pdf)</source>
        <translation>Документы PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>telvor::ExaminationsModel</name>
    <message>
        <source>полное</source>
        <translation>полное</translation>
    </message>
    <message>
        <source>неполное</source>
        <translation>неполное</translation>
    </message>
    <message>
        <source>восстановлено из журнала</source>
        <translation>восстановлено из журнала</translation>
    </message>
    <message>
        <source>N+ %1</source>
        <translation>N+ %1</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Код</translation>
    </message>
    <message>
        <source>Фамилия И.О.</source>
        <translation>Фамилия И.О.</translation>
    </message>
    <message>
        <source>Дата и время</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>Оператор</source>
        <translation>Оператор</translation>
    </message>
    <message>
        <source>Обследование</source>
        <translation>Обследование</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Масштаб</translation>
    </message>
</context>
<context>
    <name>telvor::OperatorLogin</name>
    <message>
        <source>TELVOR-Quent — вход оператора</source>
        <translation>TELVOR-Quent — вход оператора</translation>
    </message>
    <message>
        <source>&amp;Имя оператора:</source>
        <translation>&amp;Имя оператора:</translation>
    </message>
    <message>
        <source>&amp;Пароль:</source>
        <translation>&amp;Пароль:</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Пароль проверяется…</source>
        <translation>Пароль проверяется…</translation>
    </message>
    <message>
        <source>Имя или пароль оператора неверны.</source>
        <translation>Имя или пароль оператора неверны.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>telvor::OperatorWindow</name>
    <message>
        <source>Пароль оператора не задан: результаты не защищены паролем. Задать его можно командой telvor-quent --set-operator ИМЯ.</source>
        <translation>Пароль оператора не задан: результаты не защищены паролем. Задать его можно командой telvor-quent --set-operator ИМЯ.</translation>
    </message>
    <message>
        <source>TELVOR-Quent — результаты</source>
        <translation>TELVOR-Quent — результаты</translation>
    </message>
    <message>
        <source>Обследования</source>
        <translation>Обследования</translation>
    </message>
    <message>
        <source>Папка результатов: %1</source>
        <translation>Папка результатов: %1</translation>
    </message>
    <message>
        <source>&amp;Код:</source>
        <translation>&amp;Код:</translation>
    </message>
    <message>
        <source>&amp;Фамилия:</source>
        <translation>&amp;Фамилия:</translation>
    </message>
    <message>
        <source>&amp;с</source>
        <translation>&amp;с</translation>
    </message>
    <message>
        <source>п&amp;о</source>
        <translation>п&amp;о</translation>
    </message>
    <message>
        <source>Дата:</source>
        <translation>Дата:</translation>
    </message>
    <message>
        <source>Файлы, которые не прочитаны:</source>
        <translation>Файлы, которые не прочитаны:</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>&amp;Новое обследование</source>
        <translation>&amp;Новое обследование</translation>
    </message>
    <message>
        <source>Окно обследования не открылось: %1</source>
        <translation>Окно обследования не открылось: %1</translation>
    </message>
</context>
</TS>
