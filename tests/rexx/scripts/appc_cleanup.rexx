/* A set-up that fails half-way leaves no programs at the node; a session's programs
   are there while it runs and gone after it (argument: "appc"). The peer probes for
   the programs before it answers the message boxes. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('APPCLU', 'NETA.WKS1')
say 'open1=' || WinOpen(h, 'Half-way')
say 'open2=' || WinOpen(h, 'Second')
say 'msgbox2=' || WinMsgBx(h, 'Probed?', 'OK')
say 'close2=' || (WinClose(h) = h)
say 'open3=' || WinOpen(h, 'Third')
say 'msgbox3=' || WinMsgBx(h, 'Probed?', 'OK')
say 'close3=' || (WinClose(h) = h)
say 'term=' || WinTerm(h)
exit 0
