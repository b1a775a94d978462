/* A whole session over APPC with the partner LU NETA.WKS1 (argument: "appc"). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('APPCLU', 'NETA.WKS1')
say 'version=' || QUORVANE.VERSION
say 'check=' || WinCheck(h)
say 'open=' || WinOpen(h, 'Over APPC')
say 'check=' || WinCheck(h)
d = WinRes(h, 'DIALOG', 0, 0)
b = WinRes(h, 'BUTTON', d, 0)
f = WinRes(h, 'FIELD', d, 0)
say 'dlg=' || WinDlg(h, d, 'OPEN')
/* A message longer than one piece: the peer answers, then closes the connection. */
say 'msgbox=' || WinMsgBx(h, copies('?', 5000), 'yesno')
do forever
    statement = WinEvent(h)
    say 'statement=' || statement
    if statement = 'LEAVE' then leave
end
say 'field=' || length(RES.f.DATA) left(RES.f.DATA, 3)
/* qvconn has closed: the session stays until WinClose, and still carries messages. */
say 'check=' || WinCheck(h)
say 'wait=' || WinWait(h, 'ON')
say 'close=' || (WinClose(h) = h)
say 'check=' || WinCheck(h)
say 'term=' || WinTerm(h)

/* WinTerm without WinClose while the receive thread waits for a message. */
h = WinInit('APPCLU', 'NETA.WKS1')
say 'open2=' || WinOpen(h, 'Left open')
say 'term2=' || WinTerm(h)

/* A connection still open when the program ends is ended with it. */
h = WinInit('APPCLU', 'NETA.WKS1')
say 'open3=' || WinOpen(h, 'Never closed')
exit 0
