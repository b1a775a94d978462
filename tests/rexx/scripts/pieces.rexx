/* WinInit and WinOpen when the agent's ready answer arrives in pieces (argument: the
   TCP/IP port of the peer when it listens on TCP/IP, "appc" over APPC). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
if port = '' then h = WinInit('NPIPES', 'LOCAL')
else if port = 'appc' then h = WinInit('APPCLU', 'NETA.WKS1')
else h = WinInit('TCP/IP', '127.0.0.1', port)
say 'handle=' || datatype(h, 'N')
say 'open=' || WinOpen(h, 'In pieces')
say 'check=' || WinCheck(h)
say 'term=' || WinTerm(h)
exit 0
