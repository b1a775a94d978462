/* A whole session over TCP/IP (argument: the peer's port). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
h = WinInit('TCP/IP', '127.0.0.1', port)
say 'version=' || QUORVANE.VERSION
say 'check=' || WinCheck(h)
say 'open=' || WinOpen(h, 'Over TCP')
say 'check=' || WinCheck(h)
d = WinRes(h, 'DIALOG', 0, 0)
b = WinRes(h, 'BUTTON', d, 0)
say 'dlg=' || WinDlg(h, d, 'OPEN')
say 'msgbox=' || WinMsgBx(h, 'Really?', 'yesno')
do forever
    statement = WinEvent(h)
    say 'statement=' || statement
    if statement = 'LEAVE' then leave
end
say 'close=' || (WinClose(h) = h)
say 'term=' || WinTerm(h)

/* A host name is looked up. */
h = WinInit('TCP/IP', 'localhost', port)
say 'byname=' || WinOpen(h, 'By name')
say 'close=' || (WinClose(h) = h)
say 'event=' || WinEvent(h)
say 'term=' || WinTerm(h)

/* WinTerm without WinClose: while the receive thread reads, and while it waits after
   qvconn's MSG_CLOSE. */
h = WinInit('TCP/IP', '127.0.0.1', port)
say 'open3=' || WinOpen(h, 'Left open')
say 'term3=' || WinTerm(h)
h = WinInit('TCP/IP', '127.0.0.1', port)
say 'open4=' || WinOpen(h, 'Closed by peer')
say 'event4=' || WinEvent(h)
say 'term4=' || WinTerm(h)

/* A connection still open when the program ends is ended with it. */
h = WinInit('TCP/IP', '127.0.0.1', port)
say 'open5=' || WinOpen(h, 'Never closed')
exit 0
