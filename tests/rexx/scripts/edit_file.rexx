/* WinEdit of one file. Arguments: [port or "appc"] file content option events mode
   content: the file's bytes in hex, "empty", or "-" to leave the file as it is;
   option: WinEdit's third argument, "-" for none; events: how many events to wait for
   (the peer sends one when a save was answered, and the end of the connection is one);
   mode: the file's permissions before WinEdit, "-" to leave them. Says the result,
   whether it names the file's file system and full path, the events, the editing
   notices that came meanwhile (QUORVANE.EDIT's word, and whether its path is the
   file's), and afterwards the file's bytes, its permissions and how many temporary
   files are left beside it. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg args
if datatype(word(args, 1), 'W') then do
    h = WinInit('TCP/IP', '127.0.0.1', word(args, 1))
    args = subword(args, 2)
end
else if word(args, 1) = 'appc' then do
    h = WinInit('APPCLU', 'NETA.WKS1')
    args = subword(args, 2)
end
else h = WinInit('NPIPES', 'LOCAL')
parse var args file content option events mode .
if content = 'empty' then content = ''
if content \= '-' then do
    call charout file, x2c(content)
    call stream file, 'c', 'close'
end
if mode \= '-' then address system 'chmod' mode file
call WinOpen h, 'Edit'
if option = '-' then answer = WinEdit(h, file)
else answer = WinEdit(h, file, option)
say 'edit=' || answer

if left(file, 1) = '/' then full = file
else full = directory() || '/' || file
folder = left(full, lastpos('/', full) - 1)
address system 'findmnt -n -o FSTYPE -T' folder with output stem fs.
say 'match=' || (answer == fs.1 full)

news.0 = 0
do while events > 0
    e = WinEvent(h)
    if e = 'NOP' then do
        n = news.0 + 1
        news.n = word(QUORVANE.EDIT, 1) (subword(QUORVANE.EDIT, 2) == full)
        news.0 = n
        iterate
    end
    say 'event=' || word(e, words(e))
    events = events - 1
end
do n = 1 to news.0
    say 'news=' || news.n
end
if stream(full, 'c', 'query exists') = '' then say 'file=none'
else do
    say 'file=' || c2x(charin(full, 1, chars(full)))
    call stream full, 'c', 'close'
    address system 'stat -c %a' full with output stem st.
    say 'mode=' || st.1
end
address system 'ls -A' folder with output stem names.
left = 0
do i = 1 to names.0
    if left(names.i, 1) = '.' then left = left + 1
end
say 'leftover=' || left
call WinTerm h
exit 0
