/* dialog_round.rexx - the REXX side of the end-to-end tests: one dialog with an entry
   field, a list, a check box, a push button and a Quit button; it prints every
   statement WinEvent returns and the RES. values each event left, and asks its
   questions with WinMsgBx.
   Arguments: NPIPES LOCAL, or TCP/IP <address> <port>. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs

parse arg kind target port
if port = '' then conn = WinInit(kind, target)
else conn = WinInit(kind, target, port)
if word(conn, 1) = 'ERROR' then do
    say 'init failed:' conn
    exit 1
end
opened = WinOpen(conn, 'System test run')
if opened <> 0 then do
    say 'open failed:' opened
    call WinTerm conn
    exit 1
end

/* The controls in this order are also the order of the Tab key. */
dlg = WinRes(conn, 'DIALOG', 0, 0)
RES.dlg.DATA = 'Quorvane system test'
RES.dlg.W = 180; RES.dlg.H = 120
nameField = WinRes(conn, 'FIELD', dlg, 0)
RES.nameField.DATA = ''
RES.nameField.X = 10; RES.nameField.Y = 100; RES.nameField.W = 150
colourList = WinRes(conn, 'LISTBOX', dlg, 0)
RES.colourList.X = 10; RES.colourList.Y = 40; RES.colourList.W = 90; RES.colourList.H = 50
boldBox = WinRes(conn, 'CHECKBOX', dlg, 0)
RES.boldBox.DATA = 'Bold'
RES.boldBox.X = 110; RES.boldBox.Y = 95; RES.boldBox.W = 60
pressButton = WinRes(conn, 'BUTTON', dlg, 0)
RES.pressButton.DATA = 'Press'
RES.pressButton.X = 110; RES.pressButton.Y = 70
quitButton = WinRes(conn, 'BUTTON', dlg, 0)
RES.quitButton.DATA = 'Quit'
RES.quitButton.X = 110; RES.quitButton.Y = 40
say 'ids' dlg nameField colourList boldBox pressButton quitButton

call WinDlg conn, dlg, 'OPEN'
closing = 0
do forever
    statement = WinEvent(conn)
    say 'statement' statement
    if statement = 'LEAVE' then leave
    interpret statement
end
call WinTerm conn
call QvDropFuncs
say 'ended'
exit 0

DLGPROC: procedure expose RES. conn dlg nameField colourList boldBox pressButton quitButton closing
    parse arg n what
    select
        when n = dlg & what = 'DIALOGOPENING' then do
            RES.colourList.DATA.0 = 3
            RES.colourList.DATA.1 = 'Red'
            RES.colourList.DATA.2 = 'Green'
            RES.colourList.DATA.3 = 'Blue'
            RES.colourList.DATA = ''
            say 'filled' WinData(conn, colourList)
        end
        when n = dlg & what = 'DIALOGCLOSE' then say 'dialog status=[' || RES.dlg.STATUS || ']'
        when n = nameField then say 'field data=[' || RES.nameField.DATA || ']'
        when n = colourList then do
            picked = word(RES.colourList.DATA, 1)
            item = ''
            if picked <> '' then item = RES.colourList.DATA.picked
            say 'list data=[' || RES.colourList.DATA || '] item=[' || item || ']'
            if word(what, 1) = 'ITEMSELECTED_ENTER' then
                say 'answer' WinMsgBx(conn, 'Take' item || '?', 'YESNO')
        end
        when n = boldBox then say 'check status=[' || RES.boldBox.STATUS || ']'
        when n = pressButton then say 'pressed' what
        when n = quitButton then do
            answer = WinMsgBx(conn, 'Quit now?', 'YESNO')
            say 'quit answer' answer
            if answer = 'YES' & \closing then do
                closing = 1
                say 'closed' WinClose(conn)
            end
        end
        otherwise nop
    end
    return
